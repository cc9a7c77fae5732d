// The text screen: 25 rows x 80 columns of code page 437 characters and
// attribute bytes. Everything either program shows is drawn here; the
// console backend (the real terminal, or nothing in the tests) presents it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct Cell {
    std::uint8_t Ch = ' ';
    std::uint8_t Attr = 0x07;
    bool operator==(const Cell&) const = default;
};

// Attribute byte: bits 0-3 foreground, bits 4-6 background, bit 7 blink.
constexpr std::uint8_t Attribute(int foreground, int background) {
    return static_cast<std::uint8_t>(((background & 0x0F) << 4) | (foreground & 0x0F));
}

class Screen {
public:
    static constexpr int Rows = 25;
    static constexpr int Columns = 80;

    // Cells; rows and columns count from 1. Cells outside the screen are
    // never written and read as a blank.
    Cell Get(int row, int column) const;
    void Put(int row, int column, std::uint8_t ch, std::uint8_t attr);
    void PutAttr(int row, int column, std::uint8_t attr);

    // Console output in the current colours at the text position.
    void Clear();                                   // blanks in the current colours; position 1,1
    void SetColour(int foreground, int background);  // foreground 0-15 (16+ adds blink), background 0-7
    std::uint8_t CurrentAttr() const { return attr_; }
    void Locate(int row, int column, bool cursorVisible = false);
    void Write(std::string_view text, bool lineEnd = false);
    void ScrollUp(int top, int left, int bottom, int right, int lines, std::uint8_t fill);
    void SetScrollBand(int firstRow, int lastRow);  // writes with line ends scroll this band only
    void ResetScrollBand();
    int TextRow() const { return row_; }
    int TextColumn() const { return column_; }
    bool CursorVisible() const { return cursorVisible_; }
    void ResetDisplay();                            // plain 80 x 25 text screen, colour 7 on 0, page 0
    int AdapterKind() const { return 4; }           // a colour screen (VGA)

    // For presenting and for the tests.
    std::string RowText(int row) const;             // the 80 characters of a row, as bytes
    std::string Text() const;                       // all rows joined by '\n'
    bool Contains(std::string_view text) const;     // text on any one row
    std::uint64_t Version() const { return version_; } // goes up with every change

private:
    void Touch() { ++version_; }
    std::array<Cell, Rows * Columns> cells_{};
    std::uint8_t attr_ = 0x07;
    int row_ = 1;
    int column_ = 1;
    bool cursorVisible_ = false;
    int bandTop_ = 1;
    int bandBottom_ = Rows;
    std::uint64_t version_ = 1;
};

}  // namespace platform
