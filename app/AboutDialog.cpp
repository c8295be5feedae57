#include "app/AboutDialog.h"

#include "app/MakerLinks.h"
#include "platform/JpegImage.h"
#include "platform/LinkLabel.h"
#include "platform/ScreenFit.h"
#include "resources/Pictures.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <qdrawutil.h>

namespace {

constexpr int ClientWidth = 274;
constexpr int ClientHeight = 189;

// "宋体" as the users' systems have it, then a CJK face this system has.
QStringList songTiFamilies()
{
    return {QStringLiteral("宋体"),          QStringLiteral("SimSun"),
            QStringLiteral("NSimSun"),        QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("Noto Serif CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
            QStringLiteral("Droid Sans Fallback")};
}

QFont faceOf(const QStringList &families, int pixelSize, bool bold = false)
{
    QFont f;
    f.setFamilies(families);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// The panel under everything: a raised bevel inside a lowered one.
class BevelPanel : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect outer = rect();
        qDrawShadePanel(&painter, outer, palette(), true, 1);
        qDrawShadePanel(&painter, outer.adjusted(1, 1, -1, -1), palette(), false, 1);
    }
};

QLabel *textLabel(const QString &name, const QString &text, const QFont &f, QPoint at, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(p);
    label->move(at);
    label->adjustSize();
    return label;
}

// A picture takes its own size; one that does not decode leaves its place
// (the size it was drawn at) empty.
QLabel *picture(const QString &name, const QString &resource, QRect place, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    const QImage image = decodeJpeg(aboutPicture(resource));
    if (!image.isNull()) {
        label->setPixmap(QPixmap::fromImage(image));
        place.setSize(image.size());
    }
    label->setGeometry(place);
    return label;
}

LinkLabel *link(const QString &name, const QString &caption, const QString &address, const AddressOpener &opener,
                QPoint at, QWidget *parent)
{
    auto *label = new LinkLabel(caption, address, opener, parent);
    label->setObjectName(name);
    label->move(at);
    return label;
}

} // namespace

AboutDialog::AboutDialog(AddressOpener opener, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("关于本软件"));
    // The box's own face; the links are drawn in it.
    setFont(faceOf({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                  QStringLiteral("DejaVu Sans")},
                 11));
    setFixedSize(ClientWidth, ClientHeight);
    // Modal to the main window only: the tray icon and its menu stay usable.
    setWindowModality(Qt::WindowModal);

    auto *panel = new BevelPanel(this);
    panel->setObjectName(QStringLiteral("aboutPanel"));
    panel->setGeometry(0, 0, ClientWidth, ClientHeight);

    picture(QStringLiteral("logoPicture"), QStringLiteral("logo"), QRect(20, 8, 66, 46), panel);
    textLabel(QStringLiteral("productNameLabel"), QStringLiteral("Harvelo"), faceOf(songTiFamilies(), 12, true),
              QPoint(112, 16), panel);
    textLabel(QStringLiteral("versionLabel"), QStringLiteral("Ver 2.9"),
              faceOf({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}, 13),
              QPoint(216, 14), panel);
    picture(QStringLiteral("bannerPicture"), QStringLiteral("banner"), QRect(20, 64, 188, 18), panel);

    link(QStringLiteral("homePageLink"), homePageUrl(), homePageUrl(), opener, QPoint(16, 88), panel);
    link(QStringLiteral("advertisedSiteLink"), advertisedSiteUrl(), advertisedSiteUrl(), opener, QPoint(16, 108), panel);
    link(QStringLiteral("contactLink"), makerContactLine(), contactMailUrl(), opener, QPoint(16, 130), panel);

    auto *ok = new QPushButton(QStringLiteral("确 定"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setFont(faceOf(songTiFamilies(), 12));
    ok->setGeometry(207, 156, 50, 25);
    ok->setDefault(true);
    ok->setFocus();
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void AboutDialog::showModal()
{
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    // Centred on the screen the first time, its title bar on screen however
    // small the screen; later where it was left.
    if (!m_shownBefore) {
        m_shownBefore = true;
        openOnScreen(this, size());
    }
    exec();
}

void AboutDialog::keyPressEvent(QKeyEvent *event)
{
    // The box has no cancel button, so Escape does not close it; Enter
    // presses 确 定 and the close box closes it.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
