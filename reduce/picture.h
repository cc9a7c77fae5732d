// A picture drawn with cairo into a PNG, SVG or PDF file (by the name's
// extension), with the colours of the day or of the night (red on black),
// and the pieces every picture has: title lines, axes with their ticks and
// labels, a legend.
#pragma once

#include <cairo.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "reduce/output_file.h"
#include "reduce/plot_layout.h"

namespace reduce {

enum class PictureKind { Png, Svg, Pdf };
// By the extension, in either case; nothing for another.
std::optional<PictureKind> PictureKindOf(const std::string& path);

struct Colour {
    double R = 0, G = 0, B = 0;
};

struct Palette {
    Colour Background, Foreground, Grid, Sky, Level, Threshold, Event;
    std::vector<Colour> Series;
};
Palette PaletteFor(bool night);

struct PictureStyle {
    int Width = 1000, Height = 600;
    bool Night = false;
};

enum class Marker { Circle, Square, Triangle, Diamond, Cross };
Marker MarkerFor(int index);

class Picture {
public:
    Picture(PictureKind kind, const PictureStyle& style, OutputFile& out);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    cairo_t* cr() const { return cr_; }
    const Palette& palette() const { return palette_; }
    const PictureStyle& style() const { return style_; }

    void SetColour(const Colour& c);
    void Title(const std::vector<std::string>& lines);
    // The box, the ticks and their labels, the axis names. The x labels are
    // made by `xLabel` (times of day, for instance).
    void Axes(const Frame& frame, const Ticks& x, const Ticks& y, const std::string& xName, const std::string& yName,
              const std::function<std::string(double)>& xLabel);
    void DrawMarker(Marker marker, double x, double y, double size);
    // Entries in the top right corner of the data rectangle.
    struct LegendEntry {
        std::string Text;
        reduce::Colour Colour;
        std::optional<reduce::Marker> Marker;   // a line when none
        bool Dashed = false;
        bool Dotted = false;
    };
    void Legend(const Frame& frame, const std::vector<LegendEntry>& entries);
    // The legend beside the data rectangle, right of it, instead; its
    // width, to leave room for it.
    double LegendWidth(const std::vector<LegendEntry>& entries);
    void LegendBeside(const Frame& frame, const std::vector<LegendEntry>& entries);
    // Puts the picture into the file; false with the reason.
    bool Finish(std::string& error);

private:
    PictureKind kind_;
    PictureStyle style_;
    Palette palette_;
    OutputFile& out_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
};

// Frees what cairo and fontconfig keep for the life of the program (font
// caches), once every picture is done: a leak checker then finds nothing.
void ReleasePictureLibraries();

// Tick label text of a value with the ticks' decimals.
std::string TickText(double value, int decimals);

}  // namespace reduce
