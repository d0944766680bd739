// SPDX-License-Identifier: MIT
#include "platform/web/page.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <vector>

#include "platform/pc/display.h"
#include "platform/pc/sound.h"
#include "platform/web/keys.h"

namespace web {
namespace {

// The test mode drops the speaker's changes in batches of this many.
constexpr size_t forget_after = 4096;
// The test mode gives the browser control every so many display frames
// (some 10 s of demo time), so that the page stays alive.
constexpr int frames_between_yields = 600;

// clang-format off
EM_JS(void, page_show, (const uint8_t* rgb, int width, int height), {
    Module.tinselPage.show(HEAPU8.subarray(rgb, rgb + width * height * 3), width, height);
});
EM_JS(double, page_clock_s, (), { return Module.tinselPage.clock(); });
EM_JS(int, page_clock_source, (), { return Module.tinselPage.clockSource(); });
EM_JS(int, page_sound_on, (), { return Module.tinselPage.soundOn() ? 1 : 0; });
EM_JS(void, page_play, (const int16_t* samples, int count, double at_s), {
    Module.tinselPage.play(HEAP16.subarray(samples >> 1, (samples >> 1) + count), at_s);
});
EM_JS(void, page_persist, (), { Module.tinselPage.persist(); });
EM_JS(void, page_ended_js, (int status), { Module.tinselPage.ended(status); });
EM_ASYNC_JS(void, page_next_frame, (), { await Module.tinselPage.nextFrame(); });
// clang-format on

class Page;
Page* current_page = nullptr;  // for the page's Ctrl-Break button

class Page final : public PageFrontend {
  public:
    explicit Page(const PageOptions& options) : options_(options) {
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, true, key_down);
        current_page = this;
    }
    ~Page() override {
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, true, nullptr);
        current_page = nullptr;
    }

    void arm(pc::Machine& machine) override {
        machine_ = &machine;
        if (!options_.until_s) {
            speaker_reader_ = machine.add_speaker_reader();
            return;
        }
        machine.at(pc::master_ticks(*options_.until_s), [this, &machine] {
            shown_ = pc::render_display(machine);
            page_show(shown_.rgb.data(), shown_.width, shown_.height);
            done_ = true;
        });
    }

    void frame(pc::Machine& machine) override {
        if (done_) throw platform::ProgramExit{0};
        if (options_.until_s) {
            forget_sound(machine);
            if (++frames_ >= frames_between_yields) {
                frames_ = 0;
                emscripten_sleep(0);
            }
            return;
        }
        if (pc::seconds(machine.now()) < target_s_) return;
        show(machine);
        sound(machine);
        page_next_frame();
        pace(machine);
    }

    pc::Key next_key(pc::Machine& machine) override {
        // The program's one written file, the store name, is written just
        // before it asks a question.
        page_persist();
        return pc::Frontend::next_key(machine);
    }

    // A key typed on the page, into the PC's type-ahead.
    void type(pc::Key key) {
        if (machine_) machine_->push_key(key);
    }

  private:
    static EM_BOOL key_down(int, const EmscriptenKeyboardEvent* event, void* self) {
        if (!self) return false;
        const auto typed = key_from_press({event->key, bool(event->ctrlKey), bool(event->shiftKey),
                                           bool(event->altKey), bool(event->metaKey)});
        if (!typed) return false;
        static_cast<Page*>(self)->type(*typed);
        return true;  // the browser does not act on it too (Backspace, Tab, F-keys)
    }

    // The clock the demo keeps step with, restarted when its source changes
    // or the page fell too far behind.
    void pace(const pc::Machine& machine) {
        const double clock_s = page_clock_s();
        const int source = page_clock_source();
        const double demo_s = pc::seconds(machine.now());
        if (!paced_ || source != source_ ||
            clock_s - base_clock_s_ > demo_s - base_demo_s_ + behind_limit_s) {
            paced_ = true;
            source_ = source;
            base_clock_s_ = clock_s;
            base_demo_s_ = demo_s;
        }
        target_s_ = base_demo_s_ + (clock_s - base_clock_s_);
    }

    void show(const pc::Machine& machine) {
        const pc::DisplayState display = machine.display();
        pc::display_key(display, machine.now(), key_scratch_);
        if (key_scratch_ == shown_key_) return;
        std::swap(shown_key_, key_scratch_);
        pc::Image image = pc::render_display(display, machine.cursor_location(), machine.now());
        if (image.width == shown_.width && image.rgb == shown_.rgb) return;
        shown_ = std::move(image);
        page_show(shown_.rgb.data(), shown_.width, shown_.height);
    }

    void sound(pc::Machine& machine) {
        const uint64_t first_sample = rendered_samples_;
        samples_.clear();
        renderer_.render(machine, samples_);
        rendered_samples_ += samples_.size();
        // What is rendered is forgotten, so the timeline stays short however
        // long the page plays.
        machine.speaker_rendered(speaker_reader_, renderer_.events_rendered());
        if (samples_.empty() || !page_sound_on()) return;
        const double start_demo_s = double(first_sample) / pc::sound_rate_hz;
        page_play(samples_.data(), int(samples_.size()),
                  base_clock_s_ + (start_demo_s - base_demo_s_) + sound_lead_s);
    }

    // The test mode plays no sound: what the speaker did is forgotten.
    static void forget_sound(pc::Machine& machine) {
        if (machine.speaker().size() > forget_after)
            machine.drop_speaker_events(machine.speaker().size());
    }

    PageOptions options_;
    pc::Machine* machine_ = nullptr;
    bool done_ = false;
    int frames_ = 0;

    bool paced_ = false;
    int source_ = 0;
    double base_clock_s_ = 0;
    double base_demo_s_ = 0;
    double target_s_ = 0;

    std::vector<uint8_t> shown_key_, key_scratch_;
    pc::Image shown_;

    pc::SpeakerRenderer renderer_;
    std::vector<int16_t> samples_;
    uint64_t rendered_samples_ = 0;
    size_t speaker_reader_ = 0;
};

}  // namespace

std::unique_ptr<PageFrontend> make_page_frontend(const PageOptions& options) {
    return std::make_unique<Page>(options);
}

void page_ended(int status) {
    page_ended_js(status);
}

}  // namespace web

extern "C" EMSCRIPTEN_KEEPALIVE void tinsel_press_break() {
    if (web::current_page) web::current_page->type({pc::Key::Type::ctrl_break, 0});
}
