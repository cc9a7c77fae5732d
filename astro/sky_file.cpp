/*
 * Reads the text that describes a simulated sky: settings of the site and the photometric bands,
 * then blocks of stars and occultations. Two entry points, one for text in memory and one for a
 * file, feed their lines one at a time to the same Parser and must end with its Finish, which
 * checks the last block and the links between blocks. The Parser fills a SkyFile that the entry
 * point hands over only when the whole input was good. The first bad line stops the reading with a
 * message that names the file and the line.
 */
#include "astro/sky_file.h"

#include <charconv>
#include <cmath>

#include "formats/numbers.h"
#include "formats/setting_line.h"
#include "formats/text.h"
#include "platform/file_problem.h"

namespace astro {

namespace {

bool Number(std::string_view text, double& value) { return formats::ParseNumber(text, value); }
bool WholeNumber(std::string_view text, int& value) { return formats::ParseWholeNumber(text, value); }

// "YYYY-MM-DD".
bool UtDate(std::string_view text, int& year, int& month, int& day) {
    // The fixed length and dash places make the substr calls below exact, so 2024-3-05 is refused
    // for its one-digit month.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    if (!WholeNumber(text.substr(0, 4), year) || !WholeNumber(text.substr(5, 2), month) ||
        !WholeNumber(text.substr(8, 2), day))
        return false;
    // The digits alone do not make a date: JulianDateUtc asks ERFA's calendar, which turns down
    // 2023-02-29. The outputs are already written by then, so a caller must not use them after
    // false.
    return JulianDateUtc(year, month, day, 0).has_value();
}

// "hh:mm:ss.s" of the UT day, as seconds.
bool UtTime(std::string_view text, double& seconds) {
    // Eight characters are the shortest form, hh:mm:ss, and they guarantee that text[6], read
    // below, exists. Longer text can only be decimals of the seconds.
    if (text.size() < 8 || text[2] != ':' || text[5] != ':') return false;
    int hours = 0, minutes = 0;
    double secs = 0;
    // A sign in front of the seconds is refused by its character, because the range test below
    // would let -0 through.
    if (!WholeNumber(text.substr(0, 2), hours) || !WholeNumber(text.substr(3, 2), minutes) ||
        !Number(text.substr(6), secs) || text[6] == '-' || text[6] == '+')
        return false;
    if (hours > 23 || minutes > 59 || secs < 0 || secs >= 60) return false;
    // 12:30:45.5 becomes 12 x 3600 + 30 x 60 + 45.5 = 45045.5 seconds. The output is written only
    // here, so a refused time leaves it as it was.
    seconds = hours * 3600.0 + minutes * 60.0 + secs;
    return true;
}

// What a star block must have once it ends; empty when it is whole.
std::string MissingFromStar(const Star& star, bool hasRa, bool hasDec, bool hasV, bool hasBv) {
    // Collects every missing key rather than the first, so that one message can say "DEC, BV". The
    // four flags are needed because 0 is a good value for a right ascension, declination,
    // magnitude or colour index; the light curve's numbers are accepted only above 0, so there 0
    // can stand for not given. The colours UB, VR and VI, the role and the chart may be left out
    // unnoticed.
    std::string missing;
    auto need = [&](bool have, std::string_view key) {
        if (have) return;
        if (!missing.empty()) missing += ", ";
        missing += key;
    };
    need(hasRa, "RA");
    need(hasDec, "DEC");
    need(hasV, "V");
    need(hasBv, "BV");
    const LightCurve& c = star.Curve;
    // A star without SHAPE is constant and must have no light-curve numbers. PERIOD = 2.5 alone
    // therefore reports SHAPE as missing, instead of giving a star that silently never varies.
    if (c.Shape == LightCurve::Shape::Constant)
        need(c.Period == 0 && c.Epoch == 0 && c.Amplitude == 0 && c.Depth == 0 && c.Width == 0, "SHAPE");
    if (c.Shape != LightCurve::Shape::Constant) {
        need(c.Period > 0, "PERIOD");
        need(c.Epoch > 0, "EPOCH");
        // Each shape asks only for its own numbers: an AMPLITUDE given with ECLIPSE, or a DEPTH
        // with SINE, is kept without complaint.
        if (c.Shape == LightCurve::Shape::Sine) need(c.Amplitude > 0, "AMPLITUDE");
        if (c.Shape == LightCurve::Shape::Eclipse) {
            need(c.Depth > 0, "DEPTH");
            need(c.Width > 0, "WIDTH");
        }
    }
    return missing;
}

// Holds the state between lines: which block is open and which required keys it has had. It writes
// into a SkyFile it does not own, which must outlive it. One Parser serves one input and is given
// up after the first error, as blockError_ is never cleared.
class Parser {
public:
    Parser(std::string_view fileName, SkyFile& sky) : fileName_(fileName), sky_(sky) {}

    // Turns the two kinds of failure from Apply into one message. An incomplete block comes with
    // its whole text in blockError_, pointing at the line where that block began; otherwise
    // expected holds what was wanted, and the message quotes the present line, trimmed.
    bool Line(std::string_view raw, int number, std::string& error) {
        std::string expected;
        if (Apply(raw, number, expected)) return true;
        if (!blockError_.empty()) {
            error = blockError_;
            return false;
        }
        error = fileName_ + " line " + std::to_string(number) + ": expected " + expected + ", found \"" + formats::Trim(raw) +
                "\"";
        return false;
    }

    // Must be called once after the last line. Blocks are otherwise checked only when the next one
    // starts, so without this call an incomplete last block would pass.
    bool Finish(std::string& error) {
        if (!EndBlock(error)) return false;
        // The stars are looked up only now because an OCCULTATION block may stand before the STAR
        // block it names.
        for (const Occultation& event : sky_.Occultations) {
            if (!FindStar(sky_, event.Star)) {
                error = fileName_ + " line " + std::to_string(event.Line) + ": the occultation's star \"" +
                        event.Star + "\" has no STAR block";
                return false;
            }
        }
        return true;
    }

private:
    enum class Block { None, Star, Occultation };

    // Handles one line and answers whether it was good. On false, either expected or blockError_
    // is filled, and Line relies on that to word the message.
    bool Apply(std::string_view raw, int number, std::string& expected) {
        formats::Setting setting;
        switch (formats::SplitSettingLine(raw, setting)) {
        case formats::SettingLine::Nothing: return true;
        case formats::SettingLine::NotASetting: expected = formats::SettingLineExpected; return false;
        case formats::SettingLine::Setting: break;
        }
        const std::string& name = setting.Name;
        const std::string& value = setting.Value;
        const std::string& word = setting.Word;

        if (name == "STAR" || name == "OCCULTATION") {
            // The block before is judged first, ahead of this line's own value, so a star lacking
            // its V is reported even when the new line is bad as well.
            if (!EndBlock(blockError_)) return false;
            if (value.empty()) {
                expected = name + " = a star name";
                return false;
            }
            if (name == "STAR") {
                // A second star of the same name is refused, compared by SameStarName, since
                // occultations refer to stars by name. Occultations get no such test: one star may
                // have several.
                for (const Star& other : sky_.Stars) {
                    if (SameStarName(other.Name, value)) {
                        expected = "a star name not used before (line " + std::to_string(other.Line) + ")";
                        return false;
                    }
                }
                Star star;
                star.Name = value;
                star.Line = number;
                sky_.Stars.push_back(star);
                block_ = Block::Star;
                // The flags describe the open block only. Left standing from the star before, they
                // would let this one pass without its RA or DEC.
                hasRa_ = hasDec_ = hasV_ = hasBv_ = false;
            } else {
                Occultation event;
                event.Star = value;
                event.Line = number;
                sky_.Occultations.push_back(event);
                block_ = Block::Occultation;
                hasDate_ = hasDisappear_ = hasReappear_ = false;
            }
            return true;
        }
        // The four groups are tried in turn until one claims the name. A group's true means only
        // that the name is its own; whether the value was good shows in expected being empty. Site
        // and band settings leave block_ alone, so they may stand in the middle of a star block.
        if (Site(name, value, word, expected)) return expected.empty();
        if (Bands(name, value, word, expected)) return expected.empty();
        if (StarSetting(name, value, word, expected)) return expected.empty();
        if (OccultationSetting(name, value, expected)) return expected.empty();
        expected = "one of STAR, OCCULTATION, LATITUDE, LONGITUDE, HEIGHT, OBSCODE, BAND1 to BAND10, "
                   "SKY_x, EXTINCTION_x, EXTINCTION2_x, ZEROPOINT_x, COLOUR_x (x one of U, B, V, R, I), SCINTILLATION, "
                   "APERTURE, EPSILON, MU, GRADIENT, GRADIENT_RA, GRADIENT_DEC";
        return false;
    }

    // Each of these answers whether the name is one of its settings; when it
    // is, expected stays empty for a good value and says what was wanted for
    // a bad one.
    bool Site(const std::string& name, const std::string& value, const std::string& word, std::string& expected) {
        // Shared by the numeric settings below. Each value is stored only after its test, and a
        // setting given twice keeps the later value.
        double number = 0;
        if (name == "LATITUDE") {
            // A latitude has the same range and notation as a declination, so its parser serves
            // here: -33:30 gives -(33 + 30/60) = -33.5 degrees.
            std::optional<double> latitude = ParseDeclination(value);
            if (!latitude) expected = "LATITUDE = degrees north (+dd:mm:ss or decimal, south negative)";
            else sky_.Site.Latitude = *latitude;
            return true;
        }
        if (name == "LONGITUDE") {
            std::optional<double> longitude = ParseLongitude(value);
            if (!longitude) expected = "LONGITUDE = degrees east (+ddd:mm:ss or decimal, -180 to 180, west negative)";
            else sky_.Site.Longitude = *longitude;
            return true;
        }
        if (name == "HEIGHT") {
            if (!Number(value, number) || number < -500 || number > 10000)
                expected = "HEIGHT = metres above sea level";
            else sky_.Site.Height = number;
            return true;
        }
        if (name == "OBSCODE") {
            if (value.empty() || value.find(' ') != std::string::npos)
                expected = "OBSCODE = the observer's code (one word)";
            else sky_.Obscode = word;
            return true;
        }
        if (name == "SCINTILLATION") {
            if (word != "ON" && word != "OFF") expected = "SCINTILLATION = ON or OFF";
            else sky_.Scintillation = word == "ON";
            return true;
        }
        if (name == "APERTURE") {
            if (!Number(value, number) || number <= 0) expected = "APERTURE = the telescope's aperture in cm";
            else sky_.Aperture = number;
            return true;
        }
        if (name == "GRADIENT") {
            if (!Number(value, number) || number < 0 || number > 100)
                expected = "GRADIENT = percent of the sky per degree nearer GRADIENT_RA, GRADIENT_DEC (0 to 100)";
            else sky_.Gradient.PercentPerDegree = number;
            return true;
        }
        if (name == "GRADIENT_RA") {
            std::optional<double> ra = ParseRightAscension(value);
            if (!ra) expected = "GRADIENT_RA = hh:mm:ss.s or decimal hours (J2000)";
            else sky_.Gradient.Toward.RaHours = *ra;
            return true;
        }
        if (name == "GRADIENT_DEC") {
            std::optional<double> dec = ParseDeclination(value);
            if (!dec) expected = "GRADIENT_DEC = +dd:mm:ss or decimal degrees (J2000)";
            else sky_.Gradient.Toward.DecDegrees = *dec;
            return true;
        }
        if (name == "EPSILON" || name == "MU") {
            // EPSILON may be zero or negative, while MU must be above 0. The two share this
            // branch, so both the test and the target depend on the name.
            if (!Number(value, number) || (name == "MU" && number <= 0))
                expected = name == "MU" ? "MU = a number above 0" : "EPSILON = a number";
            else (name == "MU" ? sky_.Mu : sky_.Epsilon) = number;
            return true;
        }
        return false;
    }

    bool Bands(const std::string& name, const std::string& value, const std::string& word, std::string& expected) {
        if (name.rfind("BAND", 0) == 0) {
            int position = 0;
            // The position is used directly as an index into BandAtPosition, counted from 1, so
            // this range test also keeps the index within 1 to 10.
            if (!WholeNumber(std::string_view(name).substr(4), position) || position < 1 || position > 10) {
                expected = "BAND1 to BAND10";
                return true;
            }
            if (word == "NONE") {
                // NONE is stored as an empty optional, which marks a position without a band and
                // is different from leaving the setting out of the file.
                sky_.BandAtPosition[position] = std::nullopt;
                return true;
            }
            std::optional<Band> band = BandOfLetter(word);
            if (!band) expected = name + " = U, B, V, R, I or NONE";
            else sky_.BandAtPosition[position] = band;
            return true;
        }
        // The order here is tied to the case numbers in the switch below: 3, COLOUR_, is the one
        // that falls to default. A new prefix needs its own case and a higher loop limit.
        // EXTINCTION_ cannot catch EXTINCTION2_B, as the character after EXTINCTION is a 2 there
        // and not an underscore.
        static constexpr std::string_view Prefixes[] = {"SKY_", "EXTINCTION_", "ZEROPOINT_", "COLOUR_", "EXTINCTION2_"};
        for (std::size_t kind = 0; kind < 5; ++kind) {
            std::string_view prefix = Prefixes[kind];
            if (name.rfind(prefix, 0) != 0) continue;
            std::optional<Band> band = BandOfLetter(std::string_view(name).substr(prefix.size()));
            if (!band) {
                std::string p(prefix);
                expected = p + "U, " + p + "B, " + p + "V, " + p + "R or " + p + "I";
                return true;
            }
            // The band's enum value is the index into Bands, so the two must keep the same order.
            // For SKY_V, kind is 0 and the number goes to the Sky of the V entry.
            BandTerms& terms = sky_.Bands[static_cast<int>(*band)];
            double number = 0;
            bool good = Number(value, number);
            switch (kind) {
            case 0:
                // Sky and extinction cannot be negative; the zero point, colour term and
                // second-order extinction below take either sign.
                if (!good || number < 0) expected = name + " = pulses per second at scale 1 (0 or more)";
                else terms.Sky = number;
                break;
            case 1:
                if (!good || number < 0) expected = name + " = magnitudes per airmass (0 or more)";
                else terms.Extinction = number;
                break;
            case 2:
                if (!good) expected = name + " = a magnitude";
                else terms.ZeroPoint = number;
                break;
            case 4:
                if (!good) expected = name + " = magnitudes per airmass per magnitude of B-V (a number)";
                else terms.Extinction2 = number;
                break;
            default:
                if (!good) expected = name + " = a number (magnitudes per magnitude of B-V)";
                else terms.ColourTerm = number;
                break;
            }
            return true;
        }
        return false;
    }

    bool StarSetting(const std::string& name, const std::string& value, const std::string& word,
                     std::string& expected) {
        // Must agree with the chain of branches below, whose last else takes whatever is left as
        // WIDTH. A key added here without a branch of its own would be stored as the width.
        static constexpr std::string_view Keys[] = {"RA", "DEC", "V", "BV", "UB", "VR", "VI", "ROLE", "CHART",
                                                    "PERIOD", "EPOCH", "AMPLITUDE", "SHAPE", "DEPTH", "WIDTH"};
        bool known = false;
        for (std::string_view key : Keys) known = known || name == key;
        if (!known) return false;
        // The name is claimed even outside a star block, so that a stray RA line gets this message
        // and not the general list of settings.
        if (block_ != Block::Star) {
            expected = "a STAR = name line before the star's " + name;
            return true;
        }
        // While block_ is Star, the last star of the list is the open one: a star is pushed as its
        // block opens, and nothing else adds to the list.
        Star& star = sky_.Stars.back();
        LightCurve& curve = star.Curve;
        double number = 0;
        // Worked out ahead for the numeric keys. RA, DEC, ROLE, CHART and SHAPE do not look at it,
        // so a value such as 12:30:00 or SINE does no harm here.
        bool good = Number(value, number);
        if (name == "RA") {
            std::optional<double> ra = ParseRightAscension(value);
            // The flag is set together with the value, so a refused value does not count as given.
            if (!ra) expected = "RA = hh:mm:ss.s or decimal hours (J2000)";
            else star.Position.RaHours = *ra, hasRa_ = true;
        } else if (name == "DEC") {
            std::optional<double> dec = ParseDeclination(value);
            if (!dec) expected = "DEC = +dd:mm:ss or decimal degrees (J2000)";
            else star.Position.DecDegrees = *dec, hasDec_ = true;
        } else if (name == "V") {
            if (!good) expected = "V = a magnitude";
            else star.V = number, hasV_ = true;
        } else if (name == "BV" || name == "UB" || name == "VR" || name == "VI") {
            if (!good) {
                expected = name + " = a colour index in magnitudes";
            } else if (name == "BV") {
                star.Bv = number;
                hasBv_ = true;
            } else {
                (name == "UB" ? star.Ub : name == "VR" ? star.Vr : star.Vi) = number;
            }
        } else if (name == "ROLE") {
            if (word == "VARIABLE") star.Role = StarRole::Variable;
            else if (word == "COMPARISON") star.Role = StarRole::Comparison;
            else if (word == "CHECK") star.Role = StarRole::Check;
            else if (word == "STANDARD") star.Role = StarRole::Standard;
            else expected = "ROLE = VARIABLE, COMPARISON, CHECK or STANDARD";
        } else if (name == "CHART") {
            if (value.empty()) expected = "CHART = the chart or sequence name";
            else star.Chart = value;
        } else if (name == "PERIOD") {
            // Zero is refused here and in the other light-curve numbers because MissingFromStar
            // reads 0 as not given.
            if (!good || number <= 0) expected = "PERIOD = days (above 0)";
            else curve.Period = number;
        } else if (name == "EPOCH") {
            if (!good || number <= 0) expected = "EPOCH = a Julian Date (e.g. 2436075.445)";
            else curve.Epoch = number;
        } else if (name == "AMPLITUDE") {
            if (!good || number <= 0) expected = "AMPLITUDE = magnitudes (above 0)";
            else curve.Amplitude = number;
        } else if (name == "SHAPE") {
            if (word == "SINE") curve.Shape = LightCurve::Shape::Sine;
            else if (word == "ECLIPSE") curve.Shape = LightCurve::Shape::Eclipse;
            else expected = "SHAPE = SINE or ECLIPSE";
        } else if (name == "DEPTH") {
            if (!good || number <= 0) expected = "DEPTH = magnitudes (above 0)";
            else curve.Depth = number;
        } else {
            // Both ends are shut out: 0 would read as not given, and 1 would make the eclipse fill
            // the whole period.
            if (!good || number <= 0 || number >= 1) expected = "WIDTH = a fraction of the period (0 to 1)";
            else curve.Width = number;
        }
        return true;
    }

    bool OccultationSetting(const std::string& name, const std::string& value, std::string& expected) {
        if (name != "DATE" && name != "DISAPPEAR" && name != "REAPPEAR") return false;
        // An open star block does not do either: DATE after STAR lines needs its own OCCULTATION
        // line first.
        if (block_ != Block::Occultation) {
            expected = "an OCCULTATION = star line before its " + name;
            return true;
        }
        Occultation& event = sky_.Occultations.back();
        if (name == "DATE") {
            if (!UtDate(value, event.Year, event.Month, event.Day)) expected = "DATE = the UT date, YYYY-MM-DD";
            else hasDate_ = true;
        } else if (name == "DISAPPEAR") {
            if (!UtTime(value, event.Disappear)) expected = "DISAPPEAR = UT hh:mm:ss.s";
            else hasDisappear_ = true;
        } else {
            // Only REAPPEAR can arrive here, as the first test of the method let through just
            // three names.
            if (!UtTime(value, event.Reappear)) expected = "REAPPEAR = UT hh:mm:ss.s";
            else hasReappear_ = true;
        }
        return true;
    }

    // Checks the block that ends here.
    bool EndBlock(std::string& error) {
        // The block is closed before it is checked, so it is judged once. With no block open, as
        // at the first STAR or in an empty file, nothing is checked and the answer is true.
        Block ended = block_;
        block_ = Block::None;
        if (ended == Block::Star) {
            const Star& star = sky_.Stars.back();
            std::string missing = MissingFromStar(star, hasRa_, hasDec_, hasV_, hasBv_);
            if (!missing.empty()) {
                // Names the line of the STAR setting, not the line that ended the block, since the
                // missing keys belong under the former.
                error = fileName_ + " line " + std::to_string(star.Line) + ": the star \"" + star.Name +
                        "\" lacks " + missing;
                return false;
            }
        }
        if (ended == Block::Occultation && (!hasDate_ || !hasDisappear_ || !hasReappear_)) {
            const Occultation& event = sky_.Occultations.back();
            error = fileName_ + " line " + std::to_string(event.Line) +
                    ": an occultation needs DATE, DISAPPEAR and REAPPEAR";
            return false;
        }
        return true;
    }

    std::string fileName_;
    SkyFile& sky_;
    Block block_ = Block::None;
    // Filled only when a new STAR or OCCULTATION line ends an incomplete block; Finish passes its
    // error out directly instead.
    std::string blockError_;   // a block that ended incomplete: the whole message
    bool hasRa_ = false, hasDec_ = false, hasV_ = false, hasBv_ = false;
    bool hasDate_ = false, hasDisappear_ = false, hasReappear_ = false;
};

}  // namespace

// Parses into a local SkyFile and moves it out at the end, so on false the caller's sky is
// untouched and error holds the message. Empty text is good and gives a SkyFile with its default
// values.
bool ParseSkyFile(std::string_view text, std::string_view fileName, SkyFile& sky, std::string& error) {
    SkyFile read;
    Parser parser(fileName, read);
    int number = 0;
    std::size_t at = 0;
    std::string_view line;
    while (formats::NextLine(text, at, line)) {
        ++number;
        if (!parser.Line(line, number, error)) return false;
    }
    if (!parser.Finish(error)) return false;
    sky = std::move(read);
    return true;
}

// Has three outcomes: true with a sky, true with an empty optional when there is no such file, and
// false with error filled. A caller must therefore test sky as well as the answer.
bool ReadSkyFile(platform::Files& files, std::string_view fileName, std::optional<SkyFile>& sky, std::string& error) {
    sky.reset();
    int channel = files.FreeChannel();
    platform::FileError code = files.Open(channel, fileName, platform::FileMode::Input);
    // Nothing was opened, so there is no channel to close, and error is left alone.
    if (code == platform::FileError::NotFound) return true;
    // Words a failure of opening or reading the same way and returns false, so that callers can
    // return its result directly.
    auto unreadable = [&](platform::FileError failure) {
        error = std::string(fileName) + " " + platform::UnreadableText(files, fileName, failure);
        return false;
    };
    if (code != platform::FileError::None) return unreadable(code);
    SkyFile read;
    Parser parser(fileName, read);
    int number = 0;
    while (!files.AtEnd(channel)) {
        std::string line;
        code = files.ReadLine(channel, line);
        if (code != platform::FileError::None) {
            // From the successful Open on, each way out closes the channel first, or it would stay
            // taken.
            files.Close(channel);
            return unreadable(code);
        }
        // Looked for in the first line only, before number is raised, and ahead of the parser,
        // which would otherwise get the mark as part of the first setting's name.
        if (number == 0 && platform::StartsWithByteOrderMark(line)) {
            files.Close(channel);
            error = std::string(fileName) + " line 1: " + std::string(platform::ByteOrderMarkText);
            return false;
        }
        if (!parser.Line(line, ++number, error)) {
            files.Close(channel);
            return false;
        }
    }
    files.Close(channel);
    // The file is already closed here, so a failed final check can return at once. The optional is
    // still empty then, from the reset at the top.
    if (!parser.Finish(error)) return false;
    sky = std::move(read);
    return true;
}

}  // namespace astro
