#include "tools/icon_art.h"

#include "host/gx/gx.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

namespace
{
// Samples a texel's side is divided into for coverage.
constexpr int SAMPLES = 4;

enum class Kind
{
    RECT,
    DISC,
    RING,
    LINE,
    TRI,
};

struct Shape
{
    Kind kind = Kind::RECT;
    float v[6] = {};
};

bool Inside(const Shape& s, float x, float y)
{
    const float* v = s.v;
    switch (s.kind)
    {
    case Kind::RECT:
        return x >= std::min(v[0], v[2]) && x < std::max(v[0], v[2]) && y >= std::min(v[1], v[3]) &&
               y < std::max(v[1], v[3]);
    case Kind::DISC:
    case Kind::RING:
    {
        const float d = (x - v[0]) * (x - v[0]) + (y - v[1]) * (y - v[1]);
        if (s.kind == Kind::DISC)
            return d <= v[2] * v[2];
        return d >= v[2] * v[2] && d <= v[3] * v[3];
    }
    case Kind::LINE:
    {
        // Within half the width of the segment, its ends cut square.
        const float dx = v[2] - v[0], dy = v[3] - v[1];
        const float length2 = dx * dx + dy * dy;
        if (length2 <= 0.0f)
            return false;
        const float along = ((x - v[0]) * dx + (y - v[1]) * dy) / length2;
        const float across = (x - v[0]) * dy - (y - v[1]) * dx;
        return along >= 0.0f && along <= 1.0f && across * across <= 0.25f * v[4] * v[4] * length2;
    }
    case Kind::TRI:
        break;
    }
    // A triangle of either winding: the point on the same side of all three edges.
    auto edge = [&](int a, int b)
    { return (v[2 * b] - v[2 * a]) * (y - v[2 * a + 1]) - (v[2 * b + 1] - v[2 * a + 1]) * (x - v[2 * a]); };
    const float e0 = edge(0, 1), e1 = edge(1, 2), e2 = edge(2, 0);
    return (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
}

// The box that holds all a shape covers, {x0, y0, x1, y1}. Nothing outside it is covered: not a point
// that rounding puts on the right side of a thin triangle's edges, nor the rest of the line a triangle
// of no area lies on (its edges' tests are all zero along it).
std::array<float, 4> Bounds(const Shape& s)
{
    const float* v = s.v;
    auto around = [](float x, float y, float reach)
    { return std::array<float, 4>{x - reach, y - reach, x + reach, y + reach}; };
    switch (s.kind)
    {
    case Kind::RECT:
        return {std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
    case Kind::DISC:
        return around(v[0], v[1], std::fabs(v[2]));
    case Kind::RING:
        return around(v[0], v[1], std::fabs(v[3]));
    case Kind::LINE:
    {
        const float half = 0.5f * std::fabs(v[4]);
        return {std::min(v[0], v[2]) - half, std::min(v[1], v[3]) - half, std::max(v[0], v[2]) + half,
                std::max(v[1], v[3]) + half};
    }
    case Kind::TRI:
        break;
    }
    return {std::min({v[0], v[2], v[4]}), std::min({v[1], v[3], v[5]}), std::max({v[0], v[2], v[4]}),
            std::max({v[1], v[3], v[5]})};
}

// The paint over a texel: straight (not premultiplied) colour, the covered share of alpha.
void Paint(GxPixel& texel, const int paint[4], int covered, bool cut)
{
    const int total = SAMPLES * SAMPLES;
    if (cut)
    {
        texel[3] = uint8_t((texel[3] * (total - covered) + total / 2) / total);
        if (texel[3] == 0)
            texel = {0, 0, 0, 0};
        return;
    }
    // Alphas out of 255 * total, so that the sums stay integers.
    const int sa = paint[3] * covered;
    const int da = texel[3] * (total * 255 - sa) / 255;
    const int out = sa + da;
    if (out == 0)
        return;
    for (int c = 0; c < 3; ++c)
        texel[size_t(c)] = uint8_t((paint[c] * sa + texel[size_t(c)] * da + out / 2) / out);
    texel[3] = uint8_t((out + total / 2) / total);
}

// Each texel the shape's box reaches takes its samples that lie in the box and in the shape: the
// texels past the box are not looked at, so that a small shape costs what it covers, not the picture.
void Draw(GxPicture& picture, const int paint[4], bool cut, const Shape& shape)
{
    const std::array<float, 4> box = Bounds(shape);
    // Nothing lies in a box with a coordinate that is no number.
    if (!(box[0] <= box[2] && box[1] <= box[3]))
        return;
    // The texels whose samples may lie in the box, within the picture.
    const float first[2] = {std::max(0.0f, std::floor(box[0])), std::max(0.0f, std::floor(box[1]))};
    const float last[2] = {std::min(float(picture.width - 1), std::floor(box[2])),
                           std::min(float(picture.height - 1), std::floor(box[3]))};
    if (first[0] > last[0] || first[1] > last[1])
        return;
    for (int y = int(first[1]); y <= int(last[1]); ++y)
        for (int x = int(first[0]); x <= int(last[0]); ++x)
        {
            int covered = 0;
            for (int j = 0; j < SAMPLES; ++j)
                for (int i = 0; i < SAMPLES; ++i)
                {
                    const float sx = float(x) + (float(i) + 0.5f) / SAMPLES;
                    const float sy = float(y) + (float(j) + 0.5f) / SAMPLES;
                    covered +=
                        sx >= box[0] && sx <= box[2] && sy >= box[1] && sy <= box[3] && Inside(shape, sx, sy);
                }
            if (covered)
                Paint(picture.pixels[size_t(y) * size_t(picture.width) + size_t(x)], paint, covered, cut);
        }
}
} // namespace

std::vector<IconArt> IconArt_Parse(const std::string& fileName, const std::string& text)
{
    std::vector<IconArt> icons;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    IconArt* icon = nullptr;
    int paint[4] = {255, 255, 255, 255};
    auto fail = [&](const std::string& what)
    { throw IconArtError(fileName + ":" + std::to_string(lineNumber) + ": " + what); };
    while (std::getline(lines, line))
    {
        ++lineNumber;
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string word;
        if (!(words >> word))
            continue;
        if (word == "icon")
        {
            if (icon)
                fail("icon " + icon->name + " has no end");
            IconArt next;
            int width = 0, height = 0;
            std::string format;
            if (!(words >> next.name >> width >> height >> format) || width < 1 || height < 1 ||
                width > 1024 || height > 1024)
                fail("an icon is \"icon <name> <width> <height> <ia8|rgb5a3|rgba8>\", sides 1 to 1024");
            if (format == "ia8")
                next.format = GX_TF_IA8;
            else if (format == "rgb5a3")
                next.format = GX_TF_RGB5A3;
            else if (format == "rgba8")
                next.format = GX_TF_RGBA8;
            else
                fail("an icon's format is ia8, rgb5a3 or rgba8, not " + format);
            for (const IconArt& other : icons)
                if (other.name == next.name)
                    fail("icon " + next.name + " is drawn twice");
            next.picture.width = width;
            next.picture.height = height;
            next.picture.pixels.assign(size_t(width) * size_t(height), GxPixel{0, 0, 0, 0});
            icons.push_back(std::move(next));
            icon = &icons.back();
            std::fill(paint, paint + 4, 255);
        }
        else if (!icon)
            fail("'" + word + "' outside an icon");
        else if (word == "end")
            icon = nullptr;
        else if (word == "colour")
        {
            for (int& c : paint)
                if (!(words >> c) || c < 0 || c > 255)
                    fail("a colour is four numbers 0 to 255");
        }
        else if (word == "pixels")
        {
            int columns = 0, rows = 0;
            // Each row is padded to the columns: a count past the largest side is only memory.
            if (!(words >> columns >> rows) || columns < 1 || rows < 1 || columns > 1024 || rows > 1024)
                fail("a picture is \"pixels <columns> <rows>\", 1 to 1024 each");
            std::vector<std::string> picture;
            for (int r = 0; r < rows; ++r)
            {
                std::string row;
                if (!std::getline(lines, row))
                    fail("the picture ends before its rows");
                ++lineNumber;
                if (int(row.size()) < columns)
                    row.resize(size_t(columns), '.');
                picture.push_back(row);
            }
            GxPicture& p = icon->picture;
            // Each texel takes the character under its centre.
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x)
                {
                    const char c = picture[size_t(y * rows / p.height)][size_t(x * columns / p.width)];
                    if (c != '#' && c != '+')
                        continue;
                    const int half[4] = {paint[0], paint[1], paint[2], paint[3] / 2};
                    Paint(p.pixels[size_t(y) * size_t(p.width) + size_t(x)], c == '#' ? paint : half,
                          SAMPLES * SAMPLES, false);
                }
        }
        else
        {
            const bool cut = word == "cut";
            if (cut && !(words >> word))
                fail("cut what?");
            Shape shape;
            int count = 0;
            if (word == "rect" || word == "ring")
            {
                shape.kind = word == "rect" ? Kind::RECT : Kind::RING;
                count = 4;
            }
            else if (word == "disc")
            {
                shape.kind = Kind::DISC;
                count = 3;
            }
            else if (word == "line")
            {
                shape.kind = Kind::LINE;
                count = 5;
            }
            else if (word == "tri")
            {
                shape.kind = Kind::TRI;
                count = 6;
            }
            else
                fail("no shape '" + word + "'");
            for (int k = 0; k < count; ++k)
                if (!(words >> shape.v[k]))
                    fail("a " + word + " takes " + std::to_string(count) + " numbers");
            Draw(icon->picture, paint, cut, shape);
        }
        std::string rest;
        if (word != "pixels" && words >> rest)
            fail("'" + rest + "' after the line's numbers");
    }
    if (icon)
        fail("icon " + icon->name + " has no end");
    return icons;
}
