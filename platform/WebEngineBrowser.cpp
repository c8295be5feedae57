// The embedded browser on Qt WebEngine.
#include "platform/Browser.h"

#include "platform/Application.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <sys/types.h>
#include <utility>

namespace {

// The first of the faces this system has, or the first named.
QString firstInstalled(std::initializer_list<const char16_t *> faces)
{
    const QStringList installed = QFontDatabase::families();
    for (const char16_t *face : faces)
        if (installed.contains(QString::fromUtf16(face), Qt::CaseInsensitive))
            return QString::fromUtf16(face);
    return QString::fromUtf16(*faces.begin());
}

// Pages as the users' browsers show them: Chinese asked for, and Chinese
// text set in a Chinese face rather than whatever the engine falls back to.
void speakChinese(QWebEngineProfile *profile)
{
    profile->setHttpAcceptLanguage(QStringLiteral("zh-CN,zh;q=0.9"));
    QWebEngineSettings *settings = profile->settings();
    const QString song = firstInstalled({u"SimSun", u"宋体", u"NSimSun", u"Noto Serif CJK SC", u"Noto Sans CJK SC",
                                         u"WenQuanYi Zen Hei", u"Droid Sans Fallback"});
    const QString hei = firstInstalled({u"Microsoft YaHei", u"SimHei", u"黑体", u"Noto Sans CJK SC",
                                        u"WenQuanYi Micro Hei", u"Droid Sans Fallback"});
    settings->setFontFamily(QWebEngineSettings::StandardFont, song);
    settings->setFontFamily(QWebEngineSettings::SerifFont, song);
    settings->setFontFamily(QWebEngineSettings::SansSerifFont, hei);
}

// The only addresses the pane shows.
bool isWebAddress(const QUrl &url)
{
    return url.scheme() == u"http" || url.scheme() == u"https";
}

// A page in the pane opens no box over the program: a box would stand over
// the window with the page's own words and hold up nothing but the person.
// Each is answered at once, as a person who never lets a page have its way
// would, and written to the log: an alert is dismissed, a confirmation and a
// prompt are cancelled, and the question before leaving a page is answered
// "leave", so that the run's next request goes ahead.
class QuietPage final : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptAlert(const QUrl &origin, const QString &message) override
    {
        qWarning("page alert, dismissed unseen (%s): %s", qPrintable(origin.toString()), qPrintable(message));
    }
    bool javaScriptConfirm(const QUrl &origin, const QString &message) override
    {
        // The engine asks its question before leaving a page through here too.
        static const QString leaving = QCoreApplication::translate(
            "QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved.");
        const bool leave = message == leaving;
        qWarning("page %s, answered %s unseen (%s): %s", leave ? "question before leaving" : "confirmation",
                 leave ? "leave" : "cancel", qPrintable(origin.toString()), qPrintable(message));
        return leave;
    }
    bool javaScriptPrompt(const QUrl &origin, const QString &message, const QString &, QString *) override
    {
        qWarning("page prompt, cancelled unseen (%s): %s", qPrintable(origin.toString()), qPrintable(message));
        return false;
    }

    // The pane shows web pages and nothing else: an address of any other
    // scheme (mailto:, ssh:, smb:, a scheme some program registered) would
    // be handed to the desktop, which starts whatever handles it, on one
    // click in a page the person was asked to click in. The engine's own
    // hand-over is switched off (see refuseOtherSchemes); this also keeps
    // file: and the like out of the main frame. A frame inside a page may
    // hold the engine's own blank, data and blob documents, which go nowhere.
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        if (isWebAddress(url))
            return true;
        const QString scheme = url.scheme();
        if (!isMainFrame && (scheme == u"about" || scheme == u"data" || scheme == u"blob"))
            return true;
        qWarning("page navigation refused, only http and https are shown (%s frame): %s",
                 isMainFrame ? "main" : "inner", qPrintable(url.toString()));
        return false;
    }
};

// The engine hands an address of a scheme it does not know to the desktop
// (QDesktopServices, so xdg-open) when a click leads there; that is refused
// here, before the page is asked about it, and the load ends at once,
// which noteRefusals writes to the log.
void refuseOtherSchemes(QWebEngineSettings *settings)
{
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
}

void noteRefusals(QWebEnginePage *page)
{
    QObject::connect(page, &QWebEnginePage::loadingChanged, page, [](const QWebEngineLoadingInfo &info) {
        // A refused address ends its load at once, stopped or failed.
        const bool ended = info.status() == QWebEngineLoadingInfo::LoadStoppedStatus
                           || info.status() == QWebEngineLoadingInfo::LoadFailedStatus;
        if (ended && !isWebAddress(info.url()))
            qWarning("page navigation refused, only http and https are shown: %s (%s)",
                     qPrintable(info.url().toString()), qPrintable(info.errorString()));
    });
}

// A long text being read in parts, for read number `read`.
struct TextParts
{
    quint64 read = 0;
    qint64 length = 0; // in the reader's units, as `from`
    qint64 from = 0;
    PageView page;
};

// What the adapter and the page's signals share. The view can outlive the
// adapter at shutdown, so neither holds the other.
struct PageReads
{
    // The page process died; a navigation starts a new one.
    bool processGone = false;
    // Why it went, for the person, when it was not the adapter's own doing.
    QString goneReason;
    // A locked-up page process was ended and the engine has not yet seen it
    // go; a request made meanwhile waits here and is made once it has (made
    // at once, it could still be handed to the dying process).
    bool replacing = false;
    QString requestAfterReplacing;
    quint64 lastRead = 0;
    // Reads not yet answered, by number.
    std::map<quint64, PageSource::PageCallback> waiting;
    // Those of them whose long text is being read in parts.
    std::map<quint64, std::shared_ptr<TextParts>> parts;
    // Whether the page process answers: scripts sent, the count when the
    // last answer came, and whether that answer was a page still arriving.
    quint64 sends = 0;
    quint64 sendsAtLastAnswer = 0;
    bool lastAnswerArriving = false;
    // Sends the waiting reads again; a child of the view, gone with the
    // adapter.
    QPointer<QTimer> retry;
    PageSource::LoadedHandler loaded;
    // The address last asked for, and whether the load under way is its
    // own: a load asked for while another one was still going on replaces
    // it without a start of its own, while a page's script or a click in
    // the pane starts a load of another address.
    QUrl requested;
    bool requestedLoad = false;
};

// The page's reader: set up in every document before the page's own scripts
// run, it keeps the engine's getters for what a read takes (the body, its
// text, the title, the state of loading), so that a page redefining them
// later changes nothing that is read. It stands on the page's window under a
// name the page can neither replace nor shadow (a property that cannot be
// configured); the page may call it, which tells it nothing it does not show.
//
// read(limit, read) gives the page with its text, or, for a text longer
// than `limit`, the page with the text's length: the text is kept for the
// read of that number, and read(limit, read, from) hands it out a part at a
// time. The engine converts an answer on the window's thread in one go, a
// fifth of a second for the text of a 50 MB page; in parts of `limit` each
// takes a few milliseconds. A read sent again (no answer came in time) finds
// its text kept and is answered at once, instead of the text being made
// again in front of the parts still to come. A part never ends between the
// two halves of a character outside the BMP, which, sent apart, would
// arrive as two U+FFFD.
//
// ReaderSource evaluates to the reader; the same source serves a read in the
// application's own script world, where a document has no reader and the
// text comes whole (the engine's own pages are small).
constexpr char ReaderName[] = "__harveloReadPage";
const char ReaderSource[] = R"((function () {
  'use strict';
  var apply = Reflect.apply, describe = Object.getOwnPropertyDescriptor, toText = String;
  var slice = String.prototype.slice, codeAt = String.prototype.charCodeAt;
  function getter(prototype, name) { var d = describe(prototype, name); return d && d.get; }
  var body = getter(Document.prototype, 'body'), title = getter(Document.prototype, 'title'),
      state = getter(Document.prototype, 'readyState'), text = getter(HTMLElement.prototype, 'outerText');
  if (!body || !title || !state || !text)
    return undefined;
  var kept = null, keptRead;
  return function read(limit, number, from) {
    if (from !== undefined) {
      if (kept === null || number !== keptRead || typeof from !== 'number' || from < 0 || from >= kept.length)
        return null;
      var to = from + limit;
      if (to < kept.length && (apply(codeAt, kept, [to - 1]) & 0xFC00) === 0xD800)
        --to;
      var part = { part: apply(slice, kept, [from, to]), next: to };
      if (to >= kept.length)
        kept = null;
      return part;
    }
    // Only a document that has all arrived is read: while it loads, the
    // engine shows (and the body holds) what has come so far, and a page
    // whose second half, next-page link and all, comes later would be read
    // as if it were whole. A read that meets it is sent again shortly.
    if (from === undefined && apply(state, document, []) !== 'complete')
      return false;
    // The document and its location cannot be replaced by a page. Answers
    // are written as literals: an assignment would call a setter the page
    // may have put on Object.prototype.
    var b = apply(body, document, []);
    if (b) {
      var address = toText(document.location.href), heading = toText(apply(title, document, []));
      if (kept !== null && number !== undefined && number === keptRead)
        return { address: address, title: heading, length: kept.length };
      var t = toText(apply(text, b, []));
      if (typeof limit !== 'number' || t.length <= limit)
        return { address: address, title: heading, text: t };
      kept = t;
      keptRead = number;
      return { address: address, title: heading, length: t.length };
    }
    return null;
  };
})())";

// The most UTF-16 units of text an answer of the reader carries.
constexpr int TextPartLength = 1 << 20;

// How often waiting reads are sent again: after a read that got no answer,
// and, sooner, after one that met a page still arriving.
constexpr int UnansweredRetryMs = 2000;
constexpr int ArrivingPageRetryMs = 150;

// Runs `work` once, from the event loop, after `widget` has first been
// painted: by then the window is on screen, drawn and flushed.
class AfterFirstPaint final : public QObject
{
public:
    AfterFirstPaint(QWidget *widget, std::function<void()> work) : m_work(std::move(work))
    {
        if (widget)
            widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_queued) {
            m_queued = true;
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { m_work(); });
        }
        return false;
    }

private:
    std::function<void()> m_work;
    bool m_queued = false;
};

class WebEngineBrowser final : public BrowserAdapter
{
public:
    explicit WebEngineBrowser(QWidget *parent) : m_view(new QWebEngineView(parent))
    {
        // Hidden until it has its page: a view shown without one makes the
        // engine's default page, and starting the engine is the most of what
        // a start costs. The window shows first; the engine starts once the
        // pane has painted, or at the first use, whichever comes first.
        m_view->hide();
        m_reads->retry = new QTimer(m_view);
        m_reads->retry->setInterval(UnansweredRetryMs);
        QObject::connect(m_reads->retry, &QTimer::timeout, m_view, [this] { retryWaitingReads(); });
        m_afterFirstPaint = std::make_unique<AfterFirstPaint>(parent, [this] { prepare(); });
    }

    void prepare() override
    {
        if (m_prepared || !m_view)
            return;
        m_prepared = true;
        // Before the engine's first window of its own, once for the program.
        static const bool renderingChosen = [] {
            Application::chooseBrowserRendering();
            return true;
        }();
        (void)renderingChosen;
        m_view->setPage(new QuietPage(m_view));
        speakChinese(m_view->page()->profile());
        refuseOtherSchemes(m_view->page()->profile()->settings());
        refuseOtherSchemes(m_view->page()->settings());
        noteRefusals(m_view->page());
        QWebEngineScript reader;
        reader.setName(QLatin1String(ReaderName));
        reader.setInjectionPoint(QWebEngineScript::DocumentCreation);
        reader.setWorldId(QWebEngineScript::MainWorld);
        reader.setRunsOnSubFrames(false);
        // A window kept from the document before has its reader already.
        reader.setSourceCode(QStringLiteral("(function (read) { if (read) try {"
                                            " Object.defineProperty(window, '%1', { value: read }); } catch (e) {} })(%2);")
                                 .arg(QLatin1String(ReaderName), QLatin1String(ReaderSource)));
        m_view->page()->scripts().insert(reader);
        // A page process that dies takes the reads it was asked for with it:
        // their answers would never come, so they are answered here, as
        // reads of a page without a document.
        QObject::connect(m_view->page(), &QWebEnginePage::renderProcessTerminated, m_view,
                         [reads = m_reads, view = m_view.data()](QWebEnginePage::RenderProcessTerminationStatus status) {
                             reads->processGone = true;
                             // A page too big for the page process's memory ends it
                             // one of these ways; the run's message names it.
                             if (!reads->replacing) {
                                 switch (status) {
                                 case QWebEnginePage::NormalTerminationStatus:
                                     reads->goneReason = QStringLiteral("浏览器的页面进程已退出");
                                     break;
                                 case QWebEnginePage::KilledTerminationStatus:
                                     reads->goneReason = QStringLiteral("浏览器的页面进程被结束（多半是内存不足，页面太大）");
                                     break;
                                 case QWebEnginePage::CrashedTerminationStatus:
                                 case QWebEnginePage::AbnormalTerminationStatus:
                                     reads->goneReason = QStringLiteral("浏览器的页面进程崩溃（多半是内存不足，页面太大）");
                                     break;
                                 }
                             }
                             auto waiting = std::move(reads->waiting);
                             reads->waiting.clear();
                             reads->parts.clear();
                             for (auto &entry : waiting)
                                 answerUnreadable(view, std::move(entry.second));
                             if (std::exchange(reads->replacing, false) && !reads->requestAfterReplacing.isEmpty()) {
                                 reads->processGone = false;
                                 view->setUrl(QUrl(std::exchange(reads->requestAfterReplacing, {}), QUrl::TolerantMode));
                             }
                         });
        QObject::connect(m_view->page(), &QWebEnginePage::loadingChanged, m_view,
                         [reads = std::weak_ptr<PageReads>(m_reads), view = m_view.data()](const QWebEngineLoadingInfo &info) {
                             const std::shared_ptr<PageReads> shared = reads.lock();
                             if (!shared)
                                 return;
                             if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
                                 // The check page sends the pane back to the request it
                                 // interrupted: that load is the request's again.
                                 shared->requestedLoad = info.url() == shared->requested;
                                 return;
                             }
                             // A load stopped is no page shown; a failed one shows the
                             // engine's error page, read as the request's page.
                             const bool requested =
                                 shared->requestedLoad && info.status() != QWebEngineLoadingInfo::LoadStoppedStatus;
                             if (shared->loaded)
                                 shared->loaded(info.url().toString(), view->title(), requested);
                         });
    }

    ~WebEngineBrowser() override
    {
        // The view may outlive the adapter; its retry must not.
        delete m_reads->retry;
    }

    QWidget *widget() override { return m_view; }

    void navigate(const QString &url) override
    {
        if (!m_view)
            return;
        prepare();
        m_reads->lastAnswerArriving = false;
        m_reads->requested = QUrl(url, QUrl::TolerantMode);
        m_reads->requestedLoad = true;
        if (m_reads->replacing) {
            m_reads->requestAfterReplacing = url;
            return;
        }
        m_reads->processGone = false;
        m_reads->goneReason.clear();
        m_view->setUrl(QUrl(url, QUrl::TolerantMode));
    }

    QString unreadableReason() const override { return m_reads->processGone ? m_reads->goneReason : QString(); }

    void setLoadedHandler(LoadedHandler handler) override { m_reads->loaded = std::move(handler); }

    void fetchPage(PageCallback done) override
    {
        if (!m_view) {
            done(std::nullopt);
            return;
        }
        prepare();
        // Nothing would run the script in a dead page process.
        if (m_reads->processGone) {
            answerUnreadable(m_view, std::move(done));
            return;
        }
        const quint64 read = ++m_reads->lastRead;
        m_reads->waiting.emplace(read, std::move(done));
        runRead(read);
        if (m_reads->retry)
            m_reads->retry->start(UnansweredRetryMs);
    }

    Unanswered abandonReads() override
    {
        m_reads->waiting.clear();
        m_reads->parts.clear();
        if (m_reads->retry)
            m_reads->retry->stop();
        if (!m_view || !m_prepared || m_reads->processGone)
            return Unanswered::BrowserSilent;
        // The page process answered the latest reads, saying the page was
        // still arriving: the page is what stalled, and the next request
        // replaces it.
        if (m_reads->lastAnswerArriving && m_reads->sends - m_reads->sendsAtLastAnswer <= 1)
            return Unanswered::PageArriving;
        // A page process that answers nothing is locked up (a page's script
        // that never yields, say); the next request to the same site would
        // go to it again and wait as long. Ended here, it is replaced by a
        // new one at that request.
        if (const qint64 pid = m_view->page()->renderProcessPid(); pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0)
            m_reads->replacing = true;
        return Unanswered::BrowserSilent;
    }

private:
    // Reads the page for read number `read`; the first answer counts.
    //
    // The text is read as the page shows it, whatever the page's own scripts
    // make of the getters (a page can redefine document.body or outerText in
    // its script world). The page's reader, set up before any of its scripts
    // ran, holds the engine's own getters; where a document has none (the
    // engine's own pages), the read runs in the application's own script
    // world, which costs a script context of its own for every page: about
    // 5 ms of the page process's time, a tenth of all a page costs.
    void runRead(quint64 read) { sendRead(m_view, m_reads, read, false); }

    // `send`: the number of the send this one follows up, 0 for a new one.
    static void sendRead(QWebEngineView *view, const std::shared_ptr<PageReads> &reads, quint64 read, bool isolated,
                         quint64 send = 0)
    {
        static const QString callReader = QStringLiteral(
                                              "(function (read) {"
                                              "  try { if (typeof %1 === 'function') return %1(%2, read); } catch (e) {}"
                                              "  return 'no reader';"
                                              "})")
                                              .arg(QLatin1String(ReaderName))
                                              .arg(TextPartLength);
        static const QString readInOwnWorld =
            QStringLiteral("(function (read) { return read ? read() : null; })(%1)").arg(QLatin1String(ReaderSource));
        std::weak_ptr<PageReads> weak = reads;
        QPointer<QWebEngineView> guard = view;
        if (send == 0)
            send = ++reads->sends;
        const auto answered = [weak, guard, read, send, isolated](const QVariant &result) {
            const std::shared_ptr<PageReads> shared = weak.lock();
            if (!shared)
                return;
            if (!isolated && result.typeId() == QMetaType::QString) {
                if (guard && shared->waiting.count(read))
                    sendRead(guard, shared, read, true, send);
                return;
            }
            if (send >= shared->sendsAtLastAnswer) {
                shared->sendsAtLastAnswer = send;
                shared->lastAnswerArriving = result.typeId() == QMetaType::Bool;
            }
            const auto it = shared->waiting.find(read);
            if (it == shared->waiting.end())
                return;
            if (result.typeId() == QMetaType::Bool) {
                if (shared->retry)
                    shared->retry->start(ArrivingPageRetryMs);
                return;
            }
            const QVariantMap page = result.typeId() == QMetaType::QVariantMap ? result.toMap() : QVariantMap();
            const auto length = page.find(QStringLiteral("length"));
            // The engine separates blocks with LF; the program's line rule
            // expects the CR LF of Internet Explorer's control, made where
            // the text is read, off this thread.
            PageView shown{page.value(QStringLiteral("address")).toString(), page.value(QStringLiteral("title")).toString(),
                           page.value(QStringLiteral("text")).toString(), true};
            if (length != page.end() && guard) {
                // A long text comes in parts; the read waits for them. The
                // read sent again finds its parts already on their way.
                if (shared->retry)
                    shared->retry->start(UnansweredRetryMs);
                if (shared->parts.count(read))
                    return;
                auto parts = std::make_shared<TextParts>();
                parts->read = read;
                parts->length = length->toLongLong();
                parts->page = std::move(shown);
                parts->page.text.reserve(qsizetype(parts->length));
                shared->parts.emplace(read, parts);
                readTextPart(guard, shared, parts);
                return;
            }
            PageCallback answer = std::move(it->second);
            shared->waiting.erase(it);
            if (result.typeId() != QMetaType::QVariantMap) {
                answer(std::nullopt);
                return;
            }
            answer(std::move(shown));
        };
        if (isolated)
            view->page()->runJavaScript(readInOwnWorld, QWebEngineScript::ApplicationWorld, answered);
        else
            view->page()->runJavaScript(callReader + QStringLiteral("(%1)").arg(read), QWebEngineScript::MainWorld,
                                        answered);
    }

    // Asks for the next part of a long text, and once it is all there
    // answers the read. A part the reader no longer has (the page was
    // replaced, or the read sent again in the meantime keeps another text)
    // ends this reading: the read is still waiting, and is sent again.
    static void readTextPart(QWebEngineView *view, const std::shared_ptr<PageReads> &reads,
                             const std::shared_ptr<TextParts> &parts)
    {
        static const QString callPart = QStringLiteral(
                                            "(function (number, from) {"
                                            "  try { if (typeof %1 === 'function') return %1(%2, number, from); } catch (e) {}"
                                            "  return null;"
                                            "})")
                                            .arg(QLatin1String(ReaderName))
                                            .arg(TextPartLength);
        const QString call = callPart + QStringLiteral("(%1, %2)").arg(parts->read).arg(parts->from);
        std::weak_ptr<PageReads> weak = reads;
        QPointer<QWebEngineView> guard = view;
        view->page()->runJavaScript(call, QWebEngineScript::MainWorld, [weak, guard, parts](const QVariant &result) {
            const std::shared_ptr<PageReads> shared = weak.lock();
            if (!shared || !guard)
                return;
            const auto it = shared->waiting.find(parts->read);
            const auto own = shared->parts.find(parts->read);
            if (it == shared->waiting.end() || own == shared->parts.end() || own->second != parts)
                return;
            const QVariantMap part = result.typeId() == QMetaType::QVariantMap ? result.toMap() : QVariantMap();
            const auto text = part.find(QStringLiteral("part"));
            const qint64 next = part.value(QStringLiteral("next")).toLongLong();
            if (text == part.end() || next <= parts->from) {
                shared->parts.erase(own);
                return;
            }
            parts->page.text.append(text->toString());
            parts->from = next;
            // The page process answers: no need to send the read again.
            if (shared->retry)
                shared->retry->start(UnansweredRetryMs);
            if (parts->from < parts->length) {
                readTextPart(guard, shared, parts);
                return;
            }
            shared->parts.erase(own);
            PageCallback answer = std::move(it->second);
            shared->waiting.erase(it);
            answer(std::move(parts->page));
        });
    }

    // A script sent while the page is being replaced (an error page of the
    // engine's own comes in a page of its own) can be dropped with the old
    // page and never answer. Reading is harmless, so a read still waiting
    // is sent again to the page now shown; the run's own deadline stays the
    // final bound.
    void retryWaitingReads()
    {
        if (!m_view || m_reads->waiting.empty() || m_reads->processGone) {
            if (m_reads->retry)
                m_reads->retry->stop();
            return;
        }
        // Back to the slow pace until a read meets a page still arriving.
        m_reads->retry->setInterval(UnansweredRetryMs);
        for (const auto &entry : m_reads->waiting)
            runRead(entry.first);
    }

    // A read with no page to read, answered from the event loop as the
    // engine's own answers are, never from inside the engine's signal.
    static void answerUnreadable(QObject *context, PageCallback done)
    {
        QTimer::singleShot(0, context, [done = std::move(done)] { done(std::nullopt); });
    }

    // The panel owns the view; it may go first at shutdown.
    QPointer<QWebEngineView> m_view;
    bool m_prepared = false;
    std::unique_ptr<AfterFirstPaint> m_afterFirstPaint;
    std::shared_ptr<PageReads> m_reads = std::make_shared<PageReads>();
};

} // namespace

std::unique_ptr<BrowserAdapter> makeWebEngineBrowser(QWidget *parent)
{
    return std::make_unique<WebEngineBrowser>(parent);
}
