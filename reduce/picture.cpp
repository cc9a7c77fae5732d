// Cairo surfaces and the common pieces of a picture.
#include "reduce/picture.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace reduce {

namespace {

// Draws charts with Cairo and sends them as PNG, SVG or PDF to an OutputFile. The constructor
// makes a surface and one context, paints the background and sets the font; the drawing methods
// share that context, so later shapes cover earlier ones, and colour or line width stays set until
// changed. Finish releases the context, completes the output and commits the file, so it comes
// last and nothing can be drawn after it.
constexpr double FontSize = 13;

// Cairo hands back as closure the OutputFile given with the callback. The answer is always
// success, so Cairo's status tells nothing of the file itself; that is left to Commit in Finish.
cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<OutputFile*>(closure)->Write(std::string_view(reinterpret_cast<const char*>(data), length));
    return CAIRO_STATUS_SUCCESS;
}

std::string Lower(std::string text) {
    // The cast to unsigned char matters: tolower is undefined for a negative char, which a byte
    // beyond ASCII can be.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::optional<PictureKind> PictureKindOf(const std::string& path) {
    std::size_t dot = path.rfind('.');
    // A slash after the last dot means the dot belongs to a directory: "night.d/plot" has no kind,
    // while "night.d/plot.PNG" is Png.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::nullopt;
    std::string ext = Lower(path.substr(dot + 1));
    if (ext == "png") return PictureKind::Png;
    if (ext == "svg") return PictureKind::Svg;
    if (ext == "pdf") return PictureKind::Pdf;
    return std::nullopt;
}

Palette PaletteFor(bool night) {
    Palette p;
    if (night) {
        // Red on black only: nothing in the picture may cost the observer
        // the eyes' dark adaptation.
        p.Background = {0, 0, 0};
        p.Foreground = {0.75, 0, 0};
        p.Grid = {0.22, 0, 0};
        p.Sky = {0.38, 0, 0};
        p.Level = {0.6, 0, 0};
        p.Threshold = {0.45, 0, 0};
        p.Event = {1.0, 0.1, 0.05};
        // Five colours here against eight by day, so an index into Series must be wrapped by the
        // size of the list in use.
        p.Series = {{1.0, 0.05, 0.05}, {0.7, 0, 0}, {0.9, 0.25, 0.15}, {0.55, 0, 0}, {0.85, 0.1, 0.3}};
    } else {
        p.Background = {1, 1, 1};
        p.Foreground = {0, 0, 0};
        p.Grid = {0.88, 0.88, 0.88};
        p.Sky = {0.6, 0.6, 0.6};
        p.Level = {0.95, 0.55, 0.0};
        p.Threshold = {0.95, 0.75, 0.4};
        p.Event = {0.85, 0.0, 0.0};
        p.Series = {{0.0, 0.2, 0.8},  {0.85, 0.35, 0.0}, {0.1, 0.6, 0.1}, {0.6, 0.1, 0.6},
                    {0.0, 0.6, 0.7},  {0.5, 0.35, 0.1},  {0.9, 0.3, 0.6}, {0.3, 0.3, 0.3}};
    }
    return p;
}

Marker MarkerFor(int index) {
    static constexpr Marker Markers[] = {Marker::Circle, Marker::Square, Marker::Triangle, Marker::Diamond,
                                         Marker::Cross};
    // Index 7 gives 7 % 5 = 2, the triangle. The cast comes before the remainder, so a negative
    // index still lands inside the table. The 5 must follow the table's length.
    return Markers[static_cast<std::size_t>(index) % 5];
}

std::string TickText(double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s = text;
    if (s == "-0" || s.rfind("-0.", 0) == 0) {
        // Rounding can leave a sign on zero: -0.04 at one decimal prints "-0.0" and becomes "0.0",
        // while "-0.5" has another digit and keeps its sign.
        bool zero = s.find_first_not_of("-0.") == std::string::npos;
        if (zero) s.erase(0, 1);
    }
    return s;
}

void ReleasePictureLibraries() {
    // Cairo's cached fonts hold fontconfig objects, so they are dropped before fontconfig closes.
    // No Picture may be alive at this point.
    cairo_debug_reset_static_data();
    FcFini();
}

Picture::Picture(PictureKind kind, const PictureStyle& style, OutputFile& out)
    : kind_(kind), style_(style), palette_(PaletteFor(style.Night)), out_(out) {
    // The PNG surface stays in memory until Finish, its size in pixels; the other two write
    // through the callback, their size in points. They keep the address of the output, which must
    // therefore outlive the picture.
    switch (kind) {
    case PictureKind::Png: surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, style.Width, style.Height); break;
    case PictureKind::Svg:
        surface_ = cairo_svg_surface_create_for_stream(WriteToFile, &out_, style.Width, style.Height);
        break;
    case PictureKind::Pdf:
        surface_ = cairo_pdf_surface_create_for_stream(WriteToFile, &out_, style.Width, style.Height);
        break;
    }
    cr_ = cairo_create(surface_);
    SetColour(palette_.Background);
    cairo_paint(cr_);
    cairo_select_font_face(cr_, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, FontSize);
}

Picture::~Picture() {
    // Finish nulls both pointers, so this frees only what a picture dropped without Finish still
    // holds.
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
}

void Picture::SetColour(const Colour& c) { cairo_set_source_rgb(cr_, c.R, c.G, c.B); }

void Picture::Title(const std::vector<std::string>& lines) {
    SetColour(palette_.Foreground);
    double y = 20;
    for (const std::string& line : lines) {
        cairo_move_to(cr_, 80, y);
        cairo_show_text(cr_, line.c_str());
        y += 18;
    }
}

void Picture::Axes(const Frame& f, const Ticks& x, const Ticks& y, const std::string& xName,
                   const std::string& yName, const std::function<std::string(double)>& xLabel) {
    cairo_set_line_width(cr_, 1);
    SetColour(palette_.Grid);
    for (double v : x.Values) {
        // A line one unit wide centred on a half coordinate fills exactly one pixel column: 100.3
        // becomes 100.5 and covers 100 to 101. On a whole number it would blur over two.
        double px = std::round(f.X(v)) + 0.5;
        cairo_move_to(cr_, px, f.Top);
        cairo_line_to(cr_, px, f.Bottom);
    }
    for (double v : y.Values) {
        double py = std::round(f.Y(v)) + 0.5;
        cairo_move_to(cr_, f.Left, py);
        cairo_line_to(cr_, f.Right, py);
    }
    cairo_stroke(cr_);

    SetColour(palette_.Foreground);
    // Drawn after the grid so that the frame covers the ends of its lines.
    cairo_rectangle(cr_, f.Left + 0.5, f.Top + 0.5, f.Right - f.Left, f.Bottom - f.Top);
    cairo_stroke(cr_);
    cairo_text_extents_t ext;
    for (double v : x.Values) {
        std::string text = xLabel(v);
        cairo_text_extents(cr_, text.c_str(), &ext);
        // Subtracting the bearing centres the visible ink, not the text's origin, on the tick.
        cairo_move_to(cr_, f.X(v) - ext.width / 2 - ext.x_bearing, f.Bottom + 16);
        cairo_show_text(cr_, text.c_str());
    }
    for (double v : y.Values) {
        std::string text = TickText(v, y.Decimals);
        cairo_text_extents(cr_, text.c_str(), &ext);
        cairo_move_to(cr_, f.Left - 6 - ext.width - ext.x_bearing, f.Y(v) + ext.height / 2);
        cairo_show_text(cr_, text.c_str());
    }
    cairo_text_extents(cr_, xName.c_str(), &ext);
    cairo_move_to(cr_, (f.Left + f.Right) / 2 - ext.width / 2, f.Bottom + 36);
    cairo_show_text(cr_, xName.c_str());
    cairo_save(cr_);
    cairo_text_extents(cr_, yName.c_str(), &ext);
    // The start is set before the rotation, in unrotated coordinates, and stays put when the axes
    // turn. The text then runs upward, so it begins half its width below the middle.
    cairo_move_to(cr_, 20, (f.Top + f.Bottom) / 2 + ext.width / 2);
    cairo_rotate(cr_, -M_PI / 2);
    cairo_show_text(cr_, yName.c_str());
    cairo_restore(cr_);
}

// Paints in whatever colour is current, so the caller sets it first. The cross also leaves the
// line width at 1.5.
void Picture::DrawMarker(Marker marker, double x, double y, double size) {
    double h = size / 2;
    switch (marker) {
    case Marker::Circle:
        // Without a new sub-path, a current point left by earlier text would be joined to the
        // circle and filled with it.
        cairo_new_sub_path(cr_);
        cairo_arc(cr_, x, y, h, 0, 2 * M_PI);
        cairo_fill(cr_);
        break;
    case Marker::Square:
        cairo_rectangle(cr_, x - h, y - h, size, size);
        cairo_fill(cr_);
        break;
    case Marker::Triangle:
        cairo_move_to(cr_, x, y - h * 1.2);
        cairo_line_to(cr_, x + h * 1.1, y + h * 0.8);
        cairo_line_to(cr_, x - h * 1.1, y + h * 0.8);
        cairo_close_path(cr_);
        cairo_fill(cr_);
        break;
    case Marker::Diamond:
        cairo_move_to(cr_, x, y - h * 1.3);
        cairo_line_to(cr_, x + h, y);
        cairo_line_to(cr_, x, y + h * 1.3);
        cairo_line_to(cr_, x - h, y);
        cairo_close_path(cr_);
        cairo_fill(cr_);
        break;
    case Marker::Cross:
        cairo_set_line_width(cr_, 1.5);
        cairo_move_to(cr_, x - h, y - h);
        cairo_line_to(cr_, x + h, y + h);
        cairo_move_to(cr_, x - h, y + h);
        cairo_line_to(cr_, x + h, y - h);
        cairo_stroke(cr_);
        break;
    }
}

double Picture::LegendWidth(const std::vector<LegendEntry>& entries) {
    cairo_text_extents_t ext;
    double width = 0;
    for (const LegendEntry& e : entries) {
        cairo_text_extents(cr_, e.Text.c_str(), &ext);
        width = std::max(width, ext.x_advance);
    }
    // The 40 covers the 32 before the text, where the sample sits, and 8 after it.
    return width + 40;
}

void Picture::Legend(const Frame& f, const std::vector<LegendEntry>& entries) {
    Frame inside = f;
    // LegendBeside starts 8 right of the frame it is given, so 16 leaves a margin of 8 inside the
    // real one: with Right 800 and width 120, the box runs from 672 to 792.
    inside.Right = f.Right - LegendWidth(entries) - 16;
    inside.Top = f.Top + 8;
    LegendBeside(inside, entries);
}

void Picture::LegendBeside(const Frame& f, const std::vector<LegendEntry>& entries) {
    if (entries.empty()) return;
    double boxWidth = LegendWidth(entries), boxHeight = 18.0 * entries.size() + 8;
    double x = f.Right + 8, y = f.Top;
    SetColour(palette_.Background);
    cairo_rectangle(cr_, x, y, boxWidth, boxHeight);
    // Keeps the rectangle as the path so that the stroke below can outline it.
    cairo_fill_preserve(cr_);
    SetColour(palette_.Grid);
    cairo_set_line_width(cr_, 1);
    cairo_stroke(cr_);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const LegendEntry& e = entries[i];
        double cy = y + 13 + 18.0 * i;
        SetColour(e.Colour);
        if (e.Marker) {
            DrawMarker(*e.Marker, x + 16, cy, 7);
        } else {
            cairo_set_line_width(cr_, 2);
            // Dotted counts only when Dashed is set as well.
            if (e.Dashed) {
                double dash[] = {6, 4}, dots[] = {2, 3};
                cairo_set_dash(cr_, e.Dotted ? dots : dash, 2, 0);
            }
            cairo_move_to(cr_, x + 6, cy);
            cairo_line_to(cr_, x + 26, cy);
            cairo_stroke(cr_);
            // Back to solid, or every later stroke on this context would be dashed too.
            cairo_set_dash(cr_, nullptr, 0, 0);
        }
        SetColour(palette_.Foreground);
        cairo_move_to(cr_, x + 32, cy + 4.5);
        cairo_show_text(cr_, e.Text.c_str());
    }
}

bool Picture::Finish(std::string& error) {
    cairo_destroy(cr_);
    cr_ = nullptr;
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    if (kind_ == PictureKind::Png) {
        cairo_surface_flush(surface_);
        status = cairo_surface_write_to_png_stream(surface_, WriteToFile, &out_);
    } else {
        // Finishing sends the rest of the document through WriteToFile, so the status is read
        // after it, and before the surface is destroyed.
        cairo_surface_finish(surface_);
        status = cairo_surface_status(surface_);
    }
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    if (status != CAIRO_STATUS_SUCCESS) {
        error = out_.Path() + ": " + cairo_status_to_string(status);
        // Returns without Commit, so a picture Cairo could not complete is not committed.
        return false;
    }
    return out_.Commit(error);
}

}  // namespace reduce
