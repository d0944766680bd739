// SPDX-License-Identifier: MIT
#include "platform/sdl/window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

#include "platform/capture/screenshot.h"
#include "platform/pc/display.h"
#include "platform/sdl/audio.h"
#include "platform/sdl/keys.h"
#include "platform/sdl/pacer.h"
#include "platform/sdl/video.h"

namespace sdl {
namespace {

// The longest sleep at once, so that the window stays responsive.
constexpr double longest_sleep_s = 0.25;
// In the scenes the machine runs ahead of the wall clock, up to
// lead_most_s, and the front end rests until it is lead_least_s ahead,
// waking on the way only to show the pictures as they fall due: a few
// wake-ups a second instead of one a frame. The sound is queued as it is
// made, early (audio.h). The scenes read no keys but Ctrl-Break (at the
// program's next file access) and Pause; in the text screens, where a
// typed key shows at once, the front end keeps to each frame.
constexpr double lead_most_s = 0.12;
constexpr double lead_least_s = 0.02;
// Events and the sound are taken at least this often, ahead or behind.
constexpr double most_between_serving_s = 0.1;
// The pictures waiting at most: at speed 1 the 0.12 s ahead
// and the four frames' wait hold 11 when every frame changes; faster, the
// lead is this many frames.
constexpr size_t most_pending = 12;
// The mouse cursor hides after this long without movement, as video players do.
constexpr double cursor_idle_s = 2.0;

class WindowFrontend final : public Window {
  public:
    WindowFrontend(const WindowOptions& options, std::unique_ptr<Video> video,
                   std::unique_ptr<AudioOutput> audio)
        : options_(options),
          video_(std::move(video)),
          audio_(std::move(audio)),
          pacer_(options.speed),
          start_(SDL_GetPerformanceCounter()) {
        if (const char* path = std::getenv("TINSEL_SDL_STATS")) stats_ = std::fopen(path, "w");
        SDL_StartTextInput();
        for (const std::string& note : video_->notes) say(note);
    }

    ~WindowFrontend() override {
        if (options_.state_file && !options_.kiosk)
            save_place(*options_.state_file, video_->place());
        if (stats_) {
            write_stats(last_demo_s_);
            std::fclose(stats_);
        }
        audio_.reset();
        video_.reset();
        SDL_Quit();
    }

    void frame(pc::Machine& machine) override {
        ++frames_;
        const double demo_s = pc::seconds(machine.now());
        last_demo_s_ = demo_s;
        capture(machine);
        const double now_s = wall_s();
        const double lead_s = pacer_.ahead(demo_s, now_s);
        const bool scenes = options_.run_ahead && machine.display().bios_mode > 3;
        if (scenes && lead_s < lead_most_s && now_s - served_s_ < most_between_serving_s &&
            pending_.size() < most_pending && !picture_due(now_s, demo_s))
            return;
        serve(machine, demo_s, scenes ? lead_least_s : 0);
    }

    bool closed() const override { return closed_; }

    bool hold_end_screen(pc::Machine& machine, double kiosk_seconds) override {
        show_now(machine);
        // What was typed during the run is no answer to the end screen.
        SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
        const double until_s = wall_s() + kiosk_seconds;
        for (;;) {
            const double left_s = until_s - wall_s();
            if (options_.kiosk && left_s <= 0) return true;
            video_->tick(wall_s());
            SDL_Event event;
            if (!SDL_WaitEventTimeout(&event, std::clamp(int(left_s * 1000), 1, 250))) continue;
            if (event.type == SDL_QUIT) {
                closed_ = true;
                return false;
            }
            if (event.type == SDL_WINDOWEVENT) video_->redraw();
            if (event.type != SDL_KEYDOWN || event.key.repeat) continue;
            const SDL_Keycode key = event.key.keysym.sym;
            const uint16_t modifiers = event.key.keysym.mod;
            if (key == SDLK_F12) {
                screenshot(machine);
            } else if (key == SDLK_RETURN && (modifiers & KMOD_ALT)) {
                video_->toggle_fullscreen();
            } else if (const auto typed = key_from_press(key, modifiers)) {
                if (!options_.kiosk || typed->type == pc::Key::Type::ctrl_break) return false;
            } else if (!options_.kiosk && !is_modifier(key)) {
                return false;
            }
        }
    }

    void message(const std::string& text) override { video_->message(text, wall_s()); }

    // A message on standard error and in the window.
    void say(const std::string& text) {
        std::fprintf(stderr, "tinsel: %s\n", text.c_str());
        message(text);
    }

    void start_again() override {
        captured_key_.clear();
        drop_pending();
        pacer_ = Pacer(options_.speed);
        if (audio_) audio_->start_again();
    }

  private:
    // A picture as what decides it (its video memory a copy of its own,
    // 16 KB rather than the 192 KB of the picture drawn), and the demo time
    // at which it is shown.
    struct Pending {
        double due_s = 0;
        pc::DisplayState display;
        std::vector<uint8_t> vram;
        uint16_t cursor_location = 0;
        uint64_t now_ticks = 0;
    };

    static bool is_modifier(SDL_Keycode key) {
        switch (key) {
            case SDLK_LSHIFT:
            case SDLK_RSHIFT:
            case SDLK_LCTRL:
            case SDLK_RCTRL:
            case SDLK_LALT:
            case SDLK_RALT:
            case SDLK_LGUI:
            case SDLK_RGUI:
            case SDLK_CAPSLOCK:
            case SDLK_NUMLOCKCLEAR:
            case SDLK_MODE:
                return true;
            default:
                return false;
        }
    }

    double wall_s() const {
        return double(SDL_GetPerformanceCounter() - start_) / double(SDL_GetPerformanceFrequency());
    }

    void pump(pc::Machine& machine) {
        bool redraw = false;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            switch (event.type) {
                case SDL_QUIT:
                    closed_ = true;
                    throw platform::ProgramExit{0};
                case SDL_WINDOWEVENT:
                    if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                        event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                        redraw = true;
                    break;
                case SDL_TEXTINPUT: {
                    if (std::exchange(skip_text_, false)) break;  // M's, for the sound
                    std::vector<pc::Key> typed;
                    keys_from_text(event.text.text, typed);
                    for (const pc::Key& key : typed) machine.push_key(key);
                    break;
                }
                case SDL_KEYDOWN:
                    press(event.key, machine);
                    break;
                case SDL_MOUSEMOTION:
                    moved_s_ = wall_s();
                    if (!cursor_shown_ && !video_->fullscreen()) {
                        SDL_ShowCursor(SDL_ENABLE);
                        cursor_shown_ = true;
                    }
                    break;
                default:
                    break;
            }
        }
        if (redraw) video_->redraw();
    }

    void press(const SDL_KeyboardEvent& event, pc::Machine& machine) {
        const SDL_Keycode key = event.keysym.sym;
        const uint16_t modifiers = event.keysym.mod;
        if (key == SDLK_RETURN && (modifiers & KMOD_ALT)) {
            if (!event.repeat) {
                video_->toggle_fullscreen();
                cursor_shown_ = !video_->fullscreen();
                moved_s_ = wall_s();
            }
            return;
        }
        if (key == SDLK_F12) {
            if (!event.repeat) screenshot(machine);
            return;
        }
        const auto typed = key_from_press(key, modifiers);
        if (machine.paused() && !is_modifier(key)) {
            // The key that ends a pause is the BIOS's own, and so is the
            // text it would type.
            machine.push_key(typed.value_or(pc::Key{}));
            SDL_FlushEvent(SDL_TEXTINPUT);
            return;
        }
        if (key == SDLK_PAUSE && !(modifiers & KMOD_CTRL)) {
            if (!event.repeat) {
                machine.press_pause();
                say("paused: any key goes on");
            }
            return;
        }
        // In the scenes (the graphics modes) the program reads no keys: M
        // is the sound's. In the text screens it is a letter to type.
        if (key == SDLK_m && !(modifiers & (KMOD_CTRL | KMOD_ALT)) && audio_ &&
            machine.display().bios_mode > 3) {
            if (!event.repeat) {
                audio_->set_muted(!audio_->muted());
                say(audio_->muted() ? "sound off (M turns it on)" : "sound on");
            }
            skip_text_ = true;
            return;
        }
        if (typed) {
            // The program sees a break at its next DOS call, which a busy
            // scene may not make for seconds.
            if (typed->type == pc::Key::Type::ctrl_break && !event.repeat)
                say("Ctrl-Break: stopping at the next file access");
            machine.push_key(*typed);
        }
    }

    // Queues the sound up to the machine's clock, then rests until the
    // machine is only lead_least_s ahead of the wall clock, showing the
    // pictures that fall due meanwhile, and takes the window system's
    // events.
    void serve(pc::Machine& machine, double demo_s, double lead_least_s) {
        // A device slower than the wall clock holds the demo back with it,
        // rather than lose sound.
        if (audio_)
            if (const double over_s = audio_->update(machine, pacer_.ahead(demo_s, wall_s()));
                over_s > 0)
                pacer_.hold(over_s);
        for (;;) {
            const double now_s = wall_s();
            show_due(now_s, demo_s);
            const double lead_s = pacer_.ahead(demo_s, now_s);
            if (lead_s <= lead_least_s) break;
            double sleep_s = lead_s - lead_least_s;
            if (!pending_.empty())
                sleep_s = std::min(sleep_s, pacer_.wall_at(pending_.front().due_s) - now_s);
            if (sleep_s > 0)
                std::this_thread::sleep_for(
                    std::chrono::duration<double>(std::min(sleep_s, longest_sleep_s)));
        }
        pump(machine);
        const double now_s = wall_s();
        video_->tick(now_s);
        if (cursor_shown_ && now_s - moved_s_ > cursor_idle_s) {
            SDL_ShowCursor(SDL_DISABLE);
            cursor_shown_ = false;
        }
        if (stats_ && now_s >= next_stats_s_) {
            write_stats(demo_s);
            next_stats_s_ += 1;
        }
        served_s_ = wall_s();
    }

    // A frame's picture, when it differs from the last, waits to be shown
    // picture_delay_frames after its time: the sound of a moment reaches
    // the device later than the moment itself (audio.h), and so the two
    // stay together.
    void capture(const pc::Machine& machine) {
        const pc::DisplayState display = machine.display();
        pc::display_key(display, machine.now(), key_scratch_);
        if (key_scratch_ == captured_key_) return;
        std::swap(captured_key_, key_scratch_);
        Pending next;
        if (!spare_.empty()) {
            next = std::move(spare_.back());
            spare_.pop_back();
        }
        next.due_s = pc::seconds(machine.now() + picture_delay_frames * pc::master_per_frame);
        next.display = display;
        next.vram.assign(display.vram.begin(), display.vram.end());
        next.cursor_location = machine.cursor_location();
        next.now_ticks = machine.now();
        pending_.push_back(std::move(next));
    }

    // A picture is due when its time has come on the wall clock and on the
    // machine's (demo_s): a host behind the wall clock still shows each
    // picture as many frames after its time.
    bool due(const Pending& picture, double now_s, double demo_s) const {
        return picture.due_s <= demo_s && pacer_.wall_at(picture.due_s) <= now_s;
    }
    bool picture_due(double now_s, double demo_s) const {
        return !pending_.empty() && due(pending_.front(), now_s, demo_s);
    }

    // The latest of the pictures due: those before it are already late.
    void show_due(double now_s, double demo_s) {
        if (!picture_due(now_s, demo_s)) return;
        while (pending_.size() > 1 && due(pending_[1], now_s, demo_s)) take_back_first();
        Pending& shown = pending_.front();
        shown.display.vram = shown.vram;
        // The picture is drawn into the same image each time; the window
        // draws what differs from the last.
        pc::render_display(shown.display, shown.cursor_location, shown.now_ticks, picture_);
        video_->show(picture_);
        take_back_first();
    }

    // The machine's display as it is, at once (the end screen).
    void show_now(const pc::Machine& machine) {
        drop_pending();
        captured_key_.clear();  // the next frame's picture is looked at afresh
        pc::render_display(machine.display(), machine.cursor_location(), machine.now(), picture_);
        video_->show(picture_);
    }

    void take_back_first() {
        spare_.push_back(std::move(pending_.front()));
        pending_.pop_front();
    }
    void drop_pending() {
        while (!pending_.empty()) take_back_first();
    }

    void screenshot(const pc::Machine& machine) {
        const std::filesystem::path dir = machine.config().demo_dir;
        char stamp[32];
        const std::time_t now = std::time(nullptr);
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
        std::filesystem::path path = dir / (std::string("tinsel-") + stamp + ".png");
        // A directory that cannot be searched (or a path too long) is said,
        // and the demonstration plays on.
        std::error_code ec;
        for (int n = 2; std::filesystem::exists(path, ec); ++n)
            path = dir / (std::string("tinsel-") + stamp + "-" + std::to_string(n) + ".png");
        if (ec) {
            say("no screenshot: " + path.string() + ": " + ec.message());
            return;
        }
        std::string error;
        if (capture::write_screenshot(path, share_image(pc::render_display(machine)), error))
            say("screenshot saved to " + path.string());
        else
            say("no screenshot: " + error);
    }

    void write_stats(double demo_s) {
        const AudioOutput::Stats sound = audio_ ? audio_->stats() : AudioOutput::Stats{};
        std::fprintf(stats_, "%.3f %.6f %llu %llu %llu %llu %llu %llu %.3f\n", wall_s(), demo_s,
                     (unsigned long long)frames_, (unsigned long long)video_->presented,
                     (unsigned long long)pacer_.restarts, (unsigned long long)sound.underruns,
                     (unsigned long long)sound.silence_cut, (unsigned long long)sound.dropped,
                     pacer_.held_s);
        std::fflush(stats_);
    }

    WindowOptions options_;
    std::unique_ptr<Video> video_;
    std::unique_ptr<AudioOutput> audio_;
    Pacer pacer_;
    Uint64 start_;
    // What decided the last picture captured (pc::display_key).
    std::vector<uint8_t> captured_key_, key_scratch_;
    // The pictures waiting for their time, oldest first, and places for the
    // next ones; the image each is drawn in when its time comes.
    std::deque<Pending> pending_;
    std::vector<Pending> spare_;
    pc::Image picture_;
    double served_s_ = 0;  // wall seconds of the last serve()
    bool closed_ = false;
    bool skip_text_ = false;
    bool cursor_shown_ = true;
    double moved_s_ = 0;  // when the mouse last moved
    FILE* stats_ = nullptr;
    double next_stats_s_ = 1;
    double last_demo_s_ = 0;
    uint64_t frames_ = 0;
};

}  // namespace

std::unique_ptr<Window> make_window_frontend(const WindowOptions& options, std::string& error) {
    std::unique_ptr<Video> video = Video::open(
        {.scale = options.scale,
         .fullscreen = options.fullscreen,
         .kiosk = options.kiosk,
         .display = options.display,
         .fill = options.fill,
         .aspect = options.aspect,
         .remembered = options.state_file ? load_place(*options.state_file) : std::nullopt},
        error);
    if (!video) {
        SDL_Quit();
        return nullptr;
    }
    std::string why;
    std::unique_ptr<AudioOutput> audio = AudioOutput::open(options.speed, why);
    if (!audio) video->notes.push_back("no sound: " + why);
    if (audio) audio->set_volume(options.volume_percent);
    return std::make_unique<WindowFrontend>(options, std::move(video), std::move(audio));
}

}  // namespace sdl
