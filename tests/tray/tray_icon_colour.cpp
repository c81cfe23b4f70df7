// Tells which of the program's three notification-area icons a window shows, by the colour of
// the padlock's body: green (working), grey (not working) or red (the last card failed). For the
// tray test, which sees the icon only as pixels on the X server.
// Usage: tray_icon_colour WINDOW_ID   (prints green, grey, red, or none)

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

struct Body {
    const char* name;
    QColor colour;
};

// The bodies as ui/status_icons.cpp paints them.
const std::array<Body, 3> bodies = {{{"green", QColor(0x2e, 0xa0, 0x4a)},
                                     {"grey", QColor(0x8c, 0x92, 0x9a)},
                                     {"red", QColor(0xd9, 0x2b, 0x2b)}}};

bool near(QColor a, QColor b) {
    const int dr = a.red() - b.red(), dg = a.green() - b.green(), db = a.blue() - b.blue();
    return dr * dr + dg * dg + db * db < 20 * 20;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tray_icon_colour WINDOW_ID\n");
        return 2;
    }
    QGuiApplication application(argc, argv);
    const auto window = static_cast<WId>(std::strtoul(argv[1], nullptr, 0));
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
    std::array<int, 3> counts{};
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            for (std::size_t i = 0; i < bodies.size(); ++i)
                if (near(shot.pixelColor(x, y), bodies[i].colour))
                    ++counts[i];
    std::fprintf(stderr, "%dx%d: green %d, grey %d, red %d\n", shot.width(), shot.height(),
                 counts[0], counts[1], counts[2]);
    std::size_t most = 0;
    for (std::size_t i = 1; i < counts.size(); ++i)
        if (counts[i] > counts[most])
            most = i;
    // A padlock's body is some 60 pixels even at 16 by 16.
    std::puts(counts[most] >= 20 ? bodies[most].name : "none");
    return 0;
}
