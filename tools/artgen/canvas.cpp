// SPDX-License-Identifier: MIT
// Shapes on the art canvas. Everything is integer-exact once the points are
// rounded, so the same sources always give the same pixels.
#include "tools/artgen/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/pc/font8x8.h"
#include "tools/artgen/letters.h"

namespace artgen {

void fill_rect(Canvas& c, int x, int y, int w, int h, uint8_t colour) {
    fill_rect(c, x, y, w, h, solid(colour));
}

void fill_rect(Canvas& c, int x, int y, int w, int h, Pattern p) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) c.set(i, j, p.at(i, j));
}

void frame_rect(Canvas& c, int x, int y, int w, int h, uint8_t colour, int t) {
    fill_rect(c, x, y, w, t, colour);
    fill_rect(c, x, y + h - t, w, t, colour);
    fill_rect(c, x, y, t, h, colour);
    fill_rect(c, x + w - t, y, t, h, colour);
}

static void dot(Canvas& c, int x, int y, uint8_t colour, int t) {
    int lo = -(t - 1) / 2, hi = t / 2;
    for (int j = lo; j <= hi; ++j)
        for (int i = lo; i <= hi; ++i) c.set(x + i, y + j, colour);
}

void line(Canvas& c, Pt a, Pt b, uint8_t colour, int t) {
    int x0 = int(std::lround(a.x)), y0 = int(std::lround(a.y));
    int x1 = int(std::lround(b.x)), y1 = int(std::lround(b.y));
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        dot(c, x0, y0, colour, t);
        if (x0 == x1 && y0 == y1) break;
        int e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}

void polyline(Canvas& c, const std::vector<Pt>& pts, uint8_t colour, int t) {
    for (size_t i = 1; i < pts.size(); ++i) line(c, pts[i - 1], pts[i], colour, t);
}

void fill_polygon(Canvas& c, const std::vector<Pt>& pts, Pattern p) {
    if (pts.size() < 3) return;
    double lo = pts[0].y, hi = pts[0].y;
    for (auto& q : pts) lo = std::min(lo, q.y), hi = std::max(hi, q.y);
    for (int y = int(std::floor(lo)); y <= int(std::ceil(hi)); ++y) {
        double sy = y + 0.5;
        std::vector<double> xs;
        for (size_t i = 0; i < pts.size(); ++i) {
            Pt a = pts[i], b = pts[(i + 1) % pts.size()];
            if ((a.y <= sy) != (b.y <= sy))
                xs.push_back(a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            for (int x = int(std::ceil(xs[i] - 0.5)); x + 0.5 <= xs[i + 1]; ++x)
                c.set(x, y, p.at(x, y));
    }
}

void outline_polygon(Canvas& c, const std::vector<Pt>& pts, uint8_t colour) {
    for (size_t i = 0; i < pts.size(); ++i) line(c, pts[i], pts[(i + 1) % pts.size()], colour);
}

void fill_ellipse(Canvas& c, Pt m, double rx, double ry, Pattern p) {
    for (int y = int(std::floor(m.y - ry)); y <= int(std::ceil(m.y + ry)); ++y)
        for (int x = int(std::floor(m.x - rx)); x <= int(std::ceil(m.x + rx)); ++x) {
            double u = (x + 0.5 - m.x) / rx, v = (y + 0.5 - m.y) / ry;
            if (u * u + v * v <= 1.0) c.set(x, y, p.at(x, y));
        }
}

void outline_ellipse(Canvas& c, Pt m, double rx, double ry, uint8_t colour) {
    // A cell is on the outline when it is inside and a 4-neighbour is not.
    auto in = [&](int x, int y) {
        double u = (x + 0.5 - m.x) / rx, v = (y + 0.5 - m.y) / ry;
        return u * u + v * v <= 1.0;
    };
    for (int y = int(std::floor(m.y - ry)) - 1; y <= int(std::ceil(m.y + ry)) + 1; ++y)
        for (int x = int(std::floor(m.x - rx)) - 1; x <= int(std::ceil(m.x + rx)) + 1; ++x)
            if (in(x, y) && !(in(x - 1, y) && in(x + 1, y) && in(x, y - 1) && in(x, y + 1)))
                c.set(x, y, colour);
}

void flood_fill(Canvas& c, int x, int y, uint8_t colour) {
    if (!c.inside(x, y)) return;
    uint8_t from = c.at(x, y);
    if (from == colour) return;
    std::vector<std::pair<int, int>> todo{{x, y}};
    while (!todo.empty()) {
        auto [i, j] = todo.back();
        todo.pop_back();
        if (!c.inside(i, j) || c.at(i, j) != from) continue;
        c.set(i, j, colour);
        todo.insert(todo.end(), {{i + 1, j}, {i - 1, j}, {i, j + 1}, {i, j - 1}});
    }
}

void text(Canvas& c, int x, int y, std::string_view s, uint8_t colour, int scale,
          bool machine_font) {
    for (char ch : s) {
        Glyph g{};
        if (machine_font) {
            for (int r = 0; r < 8; ++r) g[r] = pc::font8x8[8 * uint8_t(ch) + r];
        } else {
            g = glyph(ch);
        }
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col)
                if (g[row] & (0x80 >> col))
                    fill_rect(c, x + col * scale, y + (7 - row) * scale, scale, scale, colour);
        x += 8 * scale;
    }
}

int text_width(std::string_view s, int scale) {
    return int(s.size()) * 8 * scale;
}

void sprite(Canvas& c, int x, int y, const std::vector<std::string_view>& rows, bool mirror,
            int scale) {
    int h = int(rows.size());
    for (int r = 0; r < h; ++r) {
        int w = int(rows[r].size());
        for (int i = 0; i < w; ++i) {
            uint8_t col = keep;
            switch (rows[r][mirror ? w - 1 - i : i]) {
                case 'k':
                    col = black;
                    break;
                case 'c':
                    col = cyan;
                    break;
                case 'r':
                    col = red;
                    break;
                case 'w':
                    col = white;
                    break;
            }
            for (int j = 0; j < scale * scale; ++j)
                c.set(x + i * scale + j % scale, y + (h - 1 - r) * scale + j / scale, col);
        }
    }
}

void blit(Canvas& dst, const Canvas& src, int x, int y, uint8_t transparent) {
    for (int j = 0; j < src.h; ++j)
        for (int i = 0; i < src.w; ++i) {
            uint8_t v = src.at(i, j);
            if (v != transparent) dst.set(x + i, y + j, v);
        }
}

Canvas crop(const Canvas& c, int x, int y, int w, int h) {
    Canvas out(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) out.set(i, j, c.at(x + i, y + j));
    return out;
}

std::vector<Pt> transform(const std::vector<Pt>& pts, Pt pivot, double a, Pt shift) {
    std::vector<Pt> out;
    double cs = std::cos(a), sn = std::sin(a);
    for (auto p : pts) {
        double dx = p.x - pivot.x, dy = p.y - pivot.y;
        out.push_back(
            {pivot.x + dx * cs - dy * sn + shift.x, pivot.y + dx * sn + dy * cs + shift.y});
    }
    return out;
}

}  // namespace artgen
