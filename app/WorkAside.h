#pragma once
// Work that would hold the window for a noticeable time (reading a keyword
// list of a few hundred megabytes) runs on a thread of its own, while the
// window goes on painting, answering the mouse and running its timers. The
// caller waits for it in a local event loop, as a modal dialog does, and
// gets its failure raised where it asked: to the caller it is a plain call.
//
// The window's commands that must not run meanwhile are the caller's to
// switch off, since any of them may be clicked while the work goes on.
#include <functional>

void runWorkAside(const std::function<void()> &work);
