// SPDX-License-Identifier: MIT
// The page's front end: the demonstration on the page's canvas with the
// speaker through Web Audio, in real time, in a browser (Emscripten).
//
// The program runs on the browser's one thread and blocks (key waits, its
// own loops); at each display frame whose demo time has caught up with the
// clock the front end shows the picture, hands the sound to the page and
// gives the browser control until its next animation frame (Asyncify). The
// clock is the audio device's while sound plays, else the page's; a page
// that fell behind by more than a quarter second (a hidden tab) carries on
// from where both clocks are. The sound is scheduled sound_lead_s after the
// picture of the same demo time, so that a late frame does not empty it.
//
// In the test mode the demo time runs as fast as it can to a given time,
// and the page shows the display as it is then (the screenshot of a headless
// run at that time, pixel for pixel) and the run ends.
//
// What the page script (page.js) provides is reached through Module.tinselPage.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/pc/machine.h"

namespace web {

constexpr double sound_lead_s = 0.04;
constexpr double behind_limit_s = 0.25;

struct PageOptions {
    std::optional<double> until_s;  // the test mode's demo time
};

class PageFrontend : public pc::Frontend {
  public:
    // Schedules the test mode's end on the machine, when there is one.
    virtual void arm(pc::Machine& machine) = 0;
};

std::unique_ptr<PageFrontend> make_page_frontend(const PageOptions& options);

// The page's end: the run's exit status, for the page to say.
void page_ended(int status);

}  // namespace web
