// Renders the program's SVG picture sources to PNG at 1x, 2x and 3x.
//
//   tools/pictures/render.sh            (builds this file and renders src/app/pictures/src/*.svg)
//
// Only the small part of SVG that our sources use is understood: rect, circle, ellipse,
// line, polygon, polyline, path (M L H V C S Q T Z, absolute and relative), text, g,
// linearGradient, the transforms translate/scale/rotate/matrix, and the fill, stroke and
// opacity attributes. Anything else is reported and skipped.
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QStack>
#include <QTextStream>
#include <QXmlStreamReader>
#include <cstdio>

namespace {

// The drawing state an element inherits. Render copies the parent's Style for each element and
// lets ApplyAttributes change the copy; most attributes replace the inherited value, while opacity
// and transform are combined with it. The fill and stroke defaults are SVG's initial values: black
// fill, no stroke, width 1.
struct Style {
    QString fill = "#000000";
    QString stroke = "none";
    qreal strokeWidth = 1;
    qreal opacity = 1;
    qreal fillOpacity = 1;
    qreal strokeOpacity = 1;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::FillRule rule = Qt::WindingFill;
    QString fontFamily = "DejaVu Sans";
    qreal fontSize = 12;
    int fontWeight = QFont::Normal;
    QString anchor = "start";
    QTransform transform;
};

// A linear gradient as read. Unless userSpace is set, p1 and p2 are fractions of the painted
// shape's bounding box, so the default runs from its left edge to its right edge.
struct Gradient {
    QPointF p1{0, 0}, p2{1, 0};
    bool userSpace = false;
    QGradientStops stops;
};

// Filled while a file is being read, so a gradient has to stand before the shapes that use it.
QHash<QString, Gradient> gGradients;

// Picks out the numbers and ignores what is between them, so separators may be missing as SVG
// allows: "10-5" gives 10 and -5, and "1.5.5" gives 1.5 and .5.
QList<qreal> Numbers(const QString& text)
{
    static const QRegularExpression re(R"([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)");
    QList<qreal> out;
    auto it = re.globalMatch(text);
    while (it.hasNext())
        out << it.next().captured(0).toDouble();
    return out;
}

// Folds a transform list into one matrix; an empty text gives the identity. An unknown entry is
// reported and counts as the identity, so the rest of the list still works.
QTransform ParseTransform(const QString& text)
{
    QTransform result;
    static const QRegularExpression re(R"((\w+)\s*\(([^)]*)\))");
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString kind = m.captured(1);
        const QList<qreal> n = Numbers(m.captured(2));
        QTransform t;
        // A missing second number means 0 for translate but the same factor again for scale.
        if (kind == "translate" && !n.isEmpty())
            t.translate(n[0], n.size() > 1 ? n[1] : 0);
        else if (kind == "scale" && !n.isEmpty())
            t.scale(n[0], n.size() > 1 ? n[1] : n[0]);
        else if (kind == "rotate" && !n.isEmpty()) {
            // A rotation about a centre: move the centre to the origin, turn, move back.
            // QTransform applies the last call first, hence the order. For "rotate(90 10 10)" the
            // point (20,10) goes to (10,0), then (0,10), then (10,20).
            if (n.size() >= 3) {
                t.translate(n[1], n[2]);
                t.rotate(n[0]);
                t.translate(-n[1], -n[2]);
            } else {
                t.rotate(n[0]);
            }
        } else if (kind == "matrix" && n.size() == 6)
            t = QTransform(n[0], n[1], n[2], n[3], n[4], n[5]);
        else
            std::fprintf(stderr, "unknown transform %s\n", qPrintable(kind));
        // QTransform maps row vectors, so the left factor acts first. With "translate(10 0)
        // scale(2)", x = 3 is scaled to 6 and then moved to 16.
        result = t * result; // later transforms apply first
    }
    return result;
}

// Splits the path data into command letters and numbers and replays them on a QPainterPath. cur is
// the current point, start the beginning of the subpath, and lastCtrl the last curve's control
// point, which S and T need.
QPainterPath ParsePath(const QString& d)
{
    QPainterPath path;
    static const QRegularExpression re(R"([MmLlHhVvCcSsQqTtZz]|[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)");
    QStringList tokens;
    auto it = re.globalMatch(d);
    while (it.hasNext())
        tokens << it.next().captured(0);
    int i = 0;
    QChar cmd;
    QPointF cur, start, lastCtrl;
    QChar lastCmd;
    // Past the last token value() gives an empty string, so missing numbers read as 0 rather than
    // going out of range.
    auto num = [&]() { return tokens.value(i++).toDouble(); };
    // Two numbers in reading order (function arguments have no fixed order).
    auto point = [&]() {
        const qreal x = num();
        const qreal y = num();
        return QPointF(x, y);
    };
    // A token is either one command letter or a number, so its first character is enough to tell
    // them apart.
    auto isNum = [&]() { return i < tokens.size() && !tokens[i][0].isLetter(); };
    while (i < tokens.size()) {
        // A number where a command could stand repeats the previous command: "L 1 1 2 2" draws two
        // lines.
        if (!isNum())
            cmd = tokens[i++][0];
        const bool rel = cmd.isLower();
        // Taken once for each segment, before cur changes, so all points of a relative curve count
        // from the point where the segment begins.
        const QPointF base = rel ? cur : QPointF(0, 0);
        switch (cmd.toUpper().toLatin1()) {
        case 'M': {
            QPointF p = point();
            cur = base + p;
            path.moveTo(cur);
            start = cur;
            // Further pairs after a moveto are linetos: "M0 0 10 0" draws a line to (10,0).
            cmd = rel ? 'l' : 'L';
            break;
        }
        case 'L': {
            QPointF p = point();
            cur = base + p;
            path.lineTo(cur);
            break;
        }
        case 'H': {
            const qreal x = num();
            cur.setX(rel ? cur.x() + x : x);
            path.lineTo(cur);
            break;
        }
        case 'V': {
            const qreal y = num();
            cur.setY(rel ? cur.y() + y : y);
            path.lineTo(cur);
            break;
        }
        case 'C': {
            QPointF c1 = point();
            QPointF c2 = point();
            QPointF p = point();
            c1 += base;
            c2 += base;
            p += base;
            path.cubicTo(c1, c2, p);
            lastCtrl = c2;
            cur = p;
            break;
        }
        case 'S': {
            // S continues the previous cubic smoothly by mirroring its second control point about
            // the current point: with cur (10,0) and lastCtrl (8,4) the new one is (12,-4). After
            // another kind of command there is nothing to mirror, and the current point itself is
            // used.
            const QPointF c1 =
                (lastCmd.toUpper() == 'C' || lastCmd.toUpper() == 'S') ? 2 * cur - lastCtrl : cur;
            QPointF c2 = point();
            QPointF p = point();
            c2 += base;
            p += base;
            path.cubicTo(c1, c2, p);
            lastCtrl = c2;
            cur = p;
            break;
        }
        case 'Q': {
            QPointF c = point();
            QPointF p = point();
            c += base;
            p += base;
            path.quadTo(c, p);
            lastCtrl = c;
            cur = p;
            break;
        }
        case 'T': {
            // The same mirroring for quadratic curves. The mirrored point is stored as lastCtrl in
            // turn, so a chain of T commands keeps going.
            const QPointF c =
                (lastCmd.toUpper() == 'Q' || lastCmd.toUpper() == 'T') ? 2 * cur - lastCtrl : cur;
            QPointF p = point();
            p += base;
            path.quadTo(c, p);
            lastCtrl = c;
            cur = p;
            break;
        }
        case 'Z':
            path.closeSubpath();
            // Closing returns the pen to the start of the subpath, and a relative command that
            // follows counts from there.
            cur = start;
            break;
        // The pattern lets through only letters handled above, so this is reached when the data
        // begins with a number and no command is set yet. What was read so far is returned.
        default:
            std::fprintf(stderr, "unknown path command %c\n", cmd.toLatin1());
            return path;
        }
        lastCmd = cmd;
    }
    return path;
}

// The opacity multiplies the alpha the colour already has, so a half-transparent colour at opacity
// 0.5 ends at a quarter.
QColor Colour(const QString& text, qreal opacity)
{
    QColor c(text.trimmed());
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

// Turns a fill or stroke value into a brush. bounds is the shape's box in its own coordinates, and
// is used for gradients given as fractions.
QBrush Paint(const QString& desc, qreal opacity, const QRectF& bounds)
{
    if (desc.startsWith("url(#")) {
        // Cuts off "url(#" (5 characters) and the closing bracket: "url(#sky)" has 9 characters,
        // so 3 are taken from position 5, giving "sky".
        const QString id = desc.mid(5, desc.size() - 6);
        if (!gGradients.contains(id)) {
            std::fprintf(stderr, "unknown gradient %s\n", qPrintable(id));
            return Qt::NoBrush;
        }
        const Gradient& g = gGradients[id];
        QPointF a = g.p1, b = g.p2;
        // Fractions become coordinates of the box: with x = 10 and width = 20, 0.5 lands at 20.
        if (!g.userSpace) {
            a = QPointF(bounds.x() + a.x() * bounds.width(), bounds.y() + a.y() * bounds.height());
            b = QPointF(bounds.x() + b.x() * bounds.width(), bounds.y() + b.y() * bounds.height());
        }
        QLinearGradient lg(a, b);
        // Works on a copy, since the stored gradient may be used again by a shape with another
        // opacity.
        QGradientStops stops = g.stops;
        for (auto& s : stops)
            s.second.setAlphaF(s.second.alphaF() * opacity);
        lg.setStops(stops);
        return lg;
    }
    return Colour(desc, opacity);
}

// Changes s, which holds the parent's values on entry, by the element's own attributes. Attributes
// that are absent leave the inherited value alone.
void ApplyAttributes(const QXmlStreamAttributes& a, Style& s)
{
    // style="a:b; c:d" is folded into plain attributes.
    QHash<QString, QString> attr;
    for (const auto& x : a)
        attr.insert(x.name().toString(), x.value().toString());
    for (const QString& part : attr.value("style").split(';', Qt::SkipEmptyParts)) {
        const int colon = part.indexOf(':');
        // insert() replaces, so a style property wins over the plain attribute of the same name,
        // as in CSS. Parts without a name before the colon are dropped.
        if (colon > 0)
            attr.insert(part.left(colon).trimmed(), part.mid(colon + 1).trimmed());
    }
    if (attr.contains("fill"))
        s.fill = attr["fill"];
    if (attr.contains("stroke"))
        s.stroke = attr["stroke"];
    if (attr.contains("stroke-width"))
        s.strokeWidth = attr["stroke-width"].toDouble();
    // Multiplied down the tree, as it is not replaced by children: a shape at 0.5 in a group at
    // 0.5 is painted at 0.25. It acts on each shape by itself, not on the group as one layer.
    if (attr.contains("opacity"))
        s.opacity *= attr["opacity"].toDouble();
    if (attr.contains("fill-opacity"))
        s.fillOpacity = attr["fill-opacity"].toDouble();
    if (attr.contains("stroke-opacity"))
        s.strokeOpacity = attr["stroke-opacity"].toDouble();
    if (attr.contains("stroke-linejoin")) {
        const QString j = attr["stroke-linejoin"];
        s.join = j == "round" ? Qt::RoundJoin : j == "bevel" ? Qt::BevelJoin : Qt::MiterJoin;
    }
    if (attr.contains("stroke-linecap")) {
        const QString c = attr["stroke-linecap"];
        s.cap = c == "round" ? Qt::RoundCap : c == "square" ? Qt::SquareCap : Qt::FlatCap;
    }
    if (attr.contains("fill-rule"))
        s.rule = attr["fill-rule"] == "evenodd" ? Qt::OddEvenFill : Qt::WindingFill;
    if (attr.contains("font-family"))
        s.fontFamily = attr["font-family"];
    if (attr.contains("font-size"))
        s.fontSize = attr["font-size"].toDouble();
    if (attr.contains("font-weight"))
        s.fontWeight = attr["font-weight"] == "bold" ? QFont::Bold : attr["font-weight"].toInt();
    if (attr.contains("text-anchor"))
        s.anchor = attr["text-anchor"];
    // The element's own transform is the left factor and so acts first, followed by those of its
    // parents.
    if (attr.contains("transform"))
        s.transform = ParseTransform(attr["transform"]) * s.transform;
}

qreal Num(const QXmlStreamAttributes& a, const char* name, qreal fallback = 0)
{
    const QString v = a.value(QLatin1String(name)).toString();
    return v.isEmpty() ? fallback : v.toDouble();
}

// Paints the fill first and the stroke over it, the SVG order, so the inner half of the stroke
// covers the fill's edge.
void Draw(QPainter& p, const QPainterPath& shape, const Style& s)
{
    QPainterPath path = shape;
    path.setFillRule(s.rule);
    p.save();
    // Combined with the painter's own transform, which holds the viewBox mapping and the output
    // scale; replacing it would lose both. The save and restore around it keep one shape's
    // transform from the next.
    p.setTransform(s.transform, true);
    if (s.fill != "none")
        p.fillPath(path, Paint(s.fill, s.opacity * s.fillOpacity, path.boundingRect()));
    if (s.stroke != "none" && s.strokeWidth > 0) {
        // The gradient box for a stroke is that of the shape without its line width, as SVG
        // defines it.
        QPen pen(Paint(s.stroke, s.opacity * s.strokeOpacity, path.boundingRect()), s.strokeWidth,
                 Qt::SolidLine, s.cap, s.join);
        p.strokePath(path, pen);
    }
    p.restore();
}

// Reads the SVG once from front to back and paints each shape as its element starts. The styles
// stack mirrors the open elements, with a default Style at the bottom. Returns false if the file
// can't be read, the XML is broken or the PNG can't be saved.
bool Render(const QString& svgPath, const QString& outPath, int scale)
{
    QFile file(svgPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&file);
    // Declared before the painter, so on an early return the painter is destroyed first; an image
    // must outlive the painter working on it.
    QImage image;
    QPainter painter;
    QStack<Style> styles;
    styles.push(Style());
    QString gradientId;
    QString textBuffer;
    Style textStyle;
    QPointF textPos;
    bool inText = false;

    while (!xml.atEnd()) {
        xml.readNext();
        // The reader may deliver one text in several pieces, so they are collected until the end
        // tag.
        if (xml.isCharacters() && inText)
            textBuffer += xml.text();
        if (xml.isEndElement()) {
            const QString name = xml.name().toString();
            // Text is drawn at its end tag, when the whole string is known, with the style and
            // position saved at the start tag.
            if (name == "text" && inText) {
                QFont font(textStyle.fontFamily);
                font.setPixelSize(100); // laid out large, then scaled for exact sizes
                font.setWeight(QFont::Weight(textStyle.fontWeight));
                QPainterPath path;
                path.addText(0, 0, font, textBuffer.trimmed());
                QTransform t;
                // A font size of 12 scales the 100 pixel outline by 0.12.
                t.scale(textStyle.fontSize / 100.0, textStyle.fontSize / 100.0);
                path = t.map(path);
                qreal dx = 0;
                // The right edge is measured from the text origin at 0, so the gap before the
                // first letter counts too. With w = 40, "middle" shifts by -20 and "end" by -40.
                const qreal w = path.boundingRect().right();
                if (textStyle.anchor == "middle")
                    dx = -w / 2;
                if (textStyle.anchor == "end")
                    dx = -w;
                // The outline was laid out with its baseline at 0, so y places the baseline, as in
                // SVG.
                path.translate(textPos.x() + dx, textPos.y());
                Draw(painter, path, textStyle);
                inText = false;
            }
            // Pops what the start tag pushed. stop and linearGradient leave the loop before the
            // push, so they must be left out here; other elements push, even unknown ones.
            if (name != "stop" && !styles.isEmpty() && name != "linearGradient")
                styles.pop();
            continue;
        }
        if (!xml.isStartElement())
            continue;
        const QString name = xml.name().toString();
        const auto a = xml.attributes();
        if (name == "linearGradient") {
            gradientId = a.value("id").toString();
            Gradient g;
            g.userSpace = a.value("gradientUnits") == QLatin1String("userSpaceOnUse");
            g.p1 = QPointF(Num(a, "x1", 0), Num(a, "y1", 0));
            g.p2 = QPointF(Num(a, "x2", 1), Num(a, "y2", 0));
            // Stored without stops, replacing an entry of the same id. The same source is rendered
            // three times, and its stops would pile up otherwise.
            gGradients.insert(gradientId, g);
            continue;
        }
        if (name == "stop") {
            QString colour = a.value("stop-color").toString();
            qreal opacity = Num(a, "stop-opacity", 1);
            const QString style = a.value("style").toString();
            // Properties in the style attribute override stop-color and stop-opacity given as
            // attributes.
            for (const QString& part : style.split(';', Qt::SkipEmptyParts)) {
                const auto kv = part.split(':');
                if (kv.size() == 2 && kv[0].trimmed() == "stop-color")
                    colour = kv[1].trimmed();
                if (kv.size() == 2 && kv[0].trimmed() == "stop-opacity")
                    opacity = kv[1].toDouble();
            }
            // Belongs to the gradient opened last, so gradientId must have been set by the
            // linearGradient around it.
            gGradients[gradientId].stops.append({Num(a, "offset"), Colour(colour, opacity)});
            continue;
        }
        Style s = styles.top();
        ApplyAttributes(a, s);
        // Pushed before the element is looked at, so that children inherit from it and the end tag
        // finds an entry to pop.
        styles.push(s);

        if (name == "svg") {
            const qreal w = Num(a, "width"), h = Num(a, "height");
            const QList<qreal> vb = Numbers(a.value("viewBox").toString());
            image = QImage(qRound(w * scale), qRound(h * scale), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            painter.begin(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            if (vb.size() == 4) {
                // Maps the viewBox onto the image: at width 24, viewBox width 48 and scale 2, the
                // image is 48 pixels wide and the factor is 1. The translate is called second but
                // acts first, moving the viewBox corner to the origin.
                painter.scale(w * scale / vb[2], h * scale / vb[3]);
                painter.translate(-vb[0], -vb[1]);
            } else {
                painter.scale(scale, scale);
            }
            // The painter now holds the root mapping, so the shapes start from the identity; a
            // transform on the svg element is dropped.
            styles.top().transform = QTransform();
        } else if (name == "g" || name == "defs" || name == "title" || name == "desc") {
        } else if (name == "rect") {
            QPainterPath path;
            // Each radius falls back to the other, and with neither given both are 0, which makes
            // square corners.
            const qreal rx = Num(a, "rx", Num(a, "ry")), ry = Num(a, "ry", rx);
            path.addRoundedRect(Num(a, "x"), Num(a, "y"), Num(a, "width"), Num(a, "height"), rx, ry);
            Draw(painter, path, s);
        } else if (name == "circle") {
            QPainterPath path;
            path.addEllipse(QPointF(Num(a, "cx"), Num(a, "cy")), Num(a, "r"), Num(a, "r"));
            Draw(painter, path, s);
        } else if (name == "ellipse") {
            QPainterPath path;
            path.addEllipse(QPointF(Num(a, "cx"), Num(a, "cy")), Num(a, "rx"), Num(a, "ry"));
            Draw(painter, path, s);
        } else if (name == "line") {
            QPainterPath path;
            path.moveTo(Num(a, "x1"), Num(a, "y1"));
            path.lineTo(Num(a, "x2"), Num(a, "y2"));
            Style lineStyle = s;
            // A line encloses no area, so only its stroke is painted even if a fill is inherited.
            lineStyle.fill = "none";
            Draw(painter, path, lineStyle);
        } else if (name == "polygon" || name == "polyline") {
            const QList<qreal> n = Numbers(a.value("points").toString());
            QPainterPath path;
            // Takes the numbers in pairs; an odd one at the end is ignored.
            for (int i = 0; i + 1 < n.size(); i += 2) {
                if (i == 0)
                    path.moveTo(n[0], n[1]);
                else
                    path.lineTo(n[i], n[i + 1]);
            }
            if (name == "polygon")
                path.closeSubpath();
            Draw(painter, path, s);
        } else if (name == "path") {
            Draw(painter, ParsePath(a.value("d").toString()), s);
        } else if (name == "text") {
            inText = true;
            textBuffer.clear();
            textStyle = s;
            textPos = QPointF(Num(a, "x"), Num(a, "y"));
        } else {
            std::fprintf(stderr, "%s: skipped <%s>\n", qPrintable(svgPath), qPrintable(name));
        }
    }
    // atEnd() is also true after a parse error, so the loop ends in both cases and this tells them
    // apart.
    if (xml.hasError()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(svgPath), qPrintable(xml.errorString()));
        return false;
    }
    // Painting must end before the image is saved. Without an svg element the image is still null
    // and save() returns false.
    painter.end();
    return image.save(outPath, "PNG");
}

} // namespace

// Renders each source at three scales. A failure is counted and the rest still run; the exit code
// is 1 if anything failed and 2 for wrong usage.
int main(int argc, char** argv)
{
    // Text outlines come from Qt's font system, which needs a QGuiApplication.
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTDIR SOURCE.svg...\n", argv[0]);
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    int failures = 0;
    for (int i = 2; i < argc; ++i) {
        const QString source = QString::fromLocal8Bit(argv[i]);
        const QString base = QFileInfo(source).completeBaseName();
        for (int scale = 1; scale <= 3; ++scale) {
            const QString out =
                outDir + "/" + base + (scale == 1 ? QString(".png") : QString("@%1x.png").arg(scale));
            if (!Render(source, out, scale)) {
                std::fprintf(stderr, "failed: %s\n", qPrintable(out));
                ++failures;
            }
        }
    }
    return failures == 0 ? 0 : 1;
}
