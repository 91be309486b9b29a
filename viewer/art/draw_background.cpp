// Draws the viewer's background picture "back_1": mountains in layers of ink
// above a river under a pale sky, in the manner of a landscape scroll.  Run
// at build time: draw_background OUTPUT.jpg.  The same picture every time (a
// fixed random sequence).
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <cstdint>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

// A small fixed generator, so the picture never changes between builds.
class Sequence {
public:
    double next()
    {
        // The product wraps modulo 2^64, which is defined for unsigned values. The top 53 bits, as
        // many as a double holds exactly, are then scaled to [0, 1), so the result never reaches
        // 1.
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return double(state_ >> 11) / double(1ull << 53);
    }

private:
    uint64_t state_ = 0x6d6972656cull;
};

// A ridge: a line of peaks across the picture at height `base`, closed at the bottom.
QPainterPath ridge(Sequence& random, double base, double height, int peaks)
{
    QPainterPath path(QPointF(0, kHeight));
    const int steps = 160;
    // A ridge takes peaks * 2 numbers from the sequence. Another count would shift all numbers
    // after it, so later ridges and the river would change too.
    std::vector<double> phases(size_t(peaks * 2));
    for (double& phase : phases)
        phase = random.next() * 6.28;
    for (int i = 0; i <= steps; ++i) {
        const double x = kWidth * double(i) / steps;
        double lift = 0;
        for (int k = 0; k < peaks; ++k) {
            // Each further wave is faster and weaker: k = 0 makes 0.75 of a wave across the
            // picture at strength 1, k = 1 makes 2.5 waves at 1/2, k = 2 makes 5.25 at 1/3.
            const double frequency = (k + 1) * 3.14159 / kWidth * (1.5 + k);
            lift += std::sin(x * frequency + phases[size_t(k)]) / (k + 1);
        }
        // Folding negative sums upward keeps the ridge at or above its base and leaves sharp
        // notches between the peaks. Three waves lift at most 1.83, so the ridge at 430 with
        // height 230 stays just inside the picture, at about y = 8.
        lift = std::fabs(lift);
        path.lineTo(x, base - height * lift);
    }
    path.lineTo(kWidth, kHeight);
    path.closeSubpath();
    return path;
}

// Must run first: it covers the whole picture, whose pixels start undefined, and it leaves the
// painter without a pen, which keeps the ridges, mist and water free of outlines.
void drawSky(QPainter& painter)
{
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0.0, QColor(226, 232, 228));
    sky.setColorAt(0.55, QColor(240, 236, 222));
    sky.setColorAt(1.0, QColor(232, 226, 208));
    painter.fillRect(0, 0, kWidth, kHeight, sky);

    QRadialGradient sun(QPointF(960, 170), 70);
    sun.setColorAt(0.0, QColor(214, 96, 72, 230));
    sun.setColorAt(0.85, QColor(214, 96, 72, 200));
    sun.setColorAt(1.0, QColor(214, 96, 72, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(sun);
    painter.drawEllipse(QPointF(960, 170), 70, 70);
}

void drawMountains(QPainter& painter, Sequence& random)
{
    // Far ridges pale, near ridges dark, mist between them.
    const struct {
        double base, height;
        int peaks;
        int ink, alpha;
    } layers[] = {
        {430, 230, 3, 150, 110}, {500, 200, 4, 120, 150}, {560, 170, 5, 90, 190}, {640, 130, 6, 55, 235},
    };
    // Painted from far to near, so each ridge covers part of the mist laid over the one before.
    for (const auto& layer : layers) {
        QLinearGradient ink(0, layer.base - layer.height, 0, kHeight);
        ink.setColorAt(0.0, QColor(layer.ink, layer.ink + 8, layer.ink + 4, layer.alpha));
        ink.setColorAt(0.6, QColor(layer.ink + 40, layer.ink + 46, layer.ink + 40, layer.alpha / 3));
        ink.setColorAt(1.0, QColor(240, 236, 222, 0));
        painter.setBrush(ink);
        painter.drawPath(ridge(random, layer.base, layer.height, layer.peaks));

        // The band is clear at both edges and densest in the middle; for the first ridge it runs
        // from 390 to 460 with its peak at 425.
        QLinearGradient mist(0, layer.base - 40, 0, layer.base + 30);
        mist.setColorAt(0.0, QColor(244, 241, 230, 0));
        mist.setColorAt(0.5, QColor(244, 241, 230, 120));
        mist.setColorAt(1.0, QColor(244, 241, 230, 0));
        painter.setBrush(mist);
        painter.drawRect(QRectF(0, layer.base - 40, kWidth, 70));
    }
}

void drawRiver(QPainter& painter, Sequence& random)
{
    QLinearGradient water(0, 660, 0, kHeight);
    water.setColorAt(0.0, QColor(206, 214, 210));
    water.setColorAt(1.0, QColor(180, 192, 190));
    painter.setBrush(water);
    painter.drawRect(QRectF(0, 670, kWidth, kHeight - 670));
    painter.setPen(QPen(QColor(120, 134, 132, 140), 1.5));
    for (int i = 0; i < 60; ++i) {
        // Separate statements fix the order in which the numbers are taken; as arguments of one
        // call that order would be unspecified. y stays from 685 to below 790, inside the water.
        const double x = random.next() * kWidth;
        const double y = 685 + random.next() * (kHeight - 695);
        const double length = 20 + random.next() * 60;
        painter.drawLine(QPointF(x, y), QPointF(x + length, y));
    }
    // A boat with one figure.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(48, 44, 40, 220));
    QPainterPath boat(QPointF(300, 720));
    boat.quadTo(340, 738, 400, 720);
    boat.lineTo(392, 728);
    boat.quadTo(340, 744, 308, 728);
    boat.closeSubpath();
    painter.drawPath(boat);
    painter.drawRect(QRectF(352, 700, 4, 20));
    painter.drawEllipse(QPointF(354, 697), 5, 5);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: draw_background OUTPUT.jpg\n");
        return 2;
    }
    QGuiApplication application(argc, argv);
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    Sequence random;
    {
        // The inner block ends the painter before the picture is saved.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        drawSky(painter);
        drawMountains(painter, random);
        drawRiver(painter, random);
    }
    if (!picture.save(QString::fromLocal8Bit(argv[1]), "JPG", 85)) {
        fprintf(stderr, "draw_background: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
