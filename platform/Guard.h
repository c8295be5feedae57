#pragma once
// Qt does not carry exceptions through its event loop, so every command and
// tick is entered through this wrapper: whatever it raises ends that command
// and reaches the application's default error handler, and the program runs on.
#include "base/AnsiText.h"
#include "base/Error.h"
#include "platform/Dialogs.h"

#include <exception>
#include <new>
#include <utility>

template<typename F>
void runGuarded(F &&f)
{
    try {
        std::forward<F>(f)();
    } catch (const HarveloError &e) {
        Dialogs::showApplicationError(e.message());
    } catch (const std::bad_alloc &) {
        Dialogs::showApplicationError(Ansi::ascii("Out of memory"));
    } catch (const std::exception &e) {
        Dialogs::showApplicationError(QString::fromLocal8Bit(e.what()));
    }
}

// A slot that runs a member function of obj through runGuarded.
template<typename T>
auto guarded(T *obj, void (T::*method)())
{
    return [obj, method]() { runGuarded([&] { (obj->*method)(); }); };
}
