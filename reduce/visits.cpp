// Readings gathered into visits.
#include "reduce/visits.h"

#include <cstdint>
#include <utility>

#include "formats/text.h"

namespace reduce {

// The gap is kept in days to compare with differences of Julian dates: 30 minutes is about 0.0208.
VisitBuilder::VisitBuilder(double gapMinutes) : sink_(collector_), gapDays_(gapMinutes / 1440.0) {}

VisitBuilder::VisitBuilder(VisitSink& sink, double gapMinutes) : sink_(sink), gapDays_(gapMinutes / 1440.0) {}

// Every way out leaves the answer in lastObject_, which OnReading relies on for the later columns
// of a line.
std::uint32_t VisitBuilder::ObjectIndex(std::string_view name) {
    VisitNames& names = log_.Names;
    // Readings come in runs of one object, or turn between two (a star and
    // its comparison): the last two found are the likely ones.
    if (lastObject_ < names.Objects.size() && names.Objects[lastObject_] == name) return lastObject_;
    if (otherObject_ < names.Objects.size() && names.Objects[otherObject_] == name) {
        std::swap(lastObject_, otherObject_);
        return lastObject_;
    }
    // Neither of the two matched, so the older drops out and the latest takes its place.
    otherObject_ = lastObject_;
    // A night has a handful of objects, taken in turn: looking through them
    // is quicker than the map until there are many.
    if (names.Objects.size() <= 16) {
        for (std::uint32_t i = 0; i < names.Objects.size(); ++i)
            if (names.Objects[i] == name) return lastObject_ = i;
    }
    auto it = objectIds_.find(name);
    if (it != objectIds_.end()) return lastObject_ = it->second;
    // The id is the name's position, so Objects and ObjectIsSky must grow together.
    auto id = lastObject_ = static_cast<std::uint32_t>(names.Objects.size());
    names.Objects.emplace_back(name);
    names.ObjectIsSky.push_back(IsSkyName(name));
    objectIds_.emplace(std::string(name), id);
    return id;
}

std::uint16_t VisitBuilder::FilterIndex(std::string_view code) {
    VisitNames& names = log_.Names;
    // Trimmed before any comparison, so codes differing only in the blanks around them share one
    // index.
    code = formats::TrimView(code);
    if (lastFilter_ < names.Filters.size() && names.Filters[lastFilter_] == code) return lastFilter_;
    auto it = filterIds_.find(code);
    if (it != filterIds_.end()) return lastFilter_ = it->second;
    auto id = lastFilter_ = static_cast<std::uint16_t>(names.Filters.size());
    names.Filters.emplace_back(code);
    filterIds_.emplace(std::string(code), id);
    // One slot for each filter, at the filter's own index; Add indexes open_ on the strength of
    // this.
    open_.emplace_back();
    return id;
}

// Does nothing for a slot already closed. The time is the mean of all readings but the rate only
// of the usable ones: with rates 100 and 104 and a third reading unusable, the rate is 102 while
// the time averages all three. With none usable the rate is 0, which avoids dividing by zero.
void VisitBuilder::Close(Open& open) {
    if (!open.Active) return;
    open.Active = false;
    Visit& v = open.Visit;
    v.Jd = open.JdSum / v.Readings;
    v.Rate = v.UsableReadings ? open.RateSum / v.UsableReadings : 0;
    sink_.OnVisit(v);
}

// Goes by filter index, not by time, so visits may reach the sink out of time order.
void VisitBuilder::CloseAll() {
    for (Open& open : open_) Close(open);
}

void VisitBuilder::Break(VisitBreak b) {
    // Open visits go out before the break, so no visit runs across one.
    CloseAll();
    sink_.OnBreak(b);
}

void VisitBuilder::OnHeader(const HeaderSeen& h) {
    if (h.File != currentFile_) {
        // A file's own first header: its file break tells it.
        nextObserver_ = std::string(h.Observer);
        nextTelescope_ = std::string(h.Telescope);
        return;
    }
    VisitBreak b;
    b.Kind = VisitBreak::Kind::Header;
    b.File = static_cast<std::uint16_t>(log_.Names.Files.size() - 1);
    b.Line = h.Line;
    b.Observer = std::string(h.Observer);
    b.Telescope = std::string(h.Telescope);
    Break(std::move(b));
    // Zero means no earlier reading, so the next one cannot add a gap break on top of this
    // header's.
    lastJd_ = 0;
}

void VisitBuilder::EndAtGap(const Reading& r) {
    VisitBreak b;
    b.Kind = VisitBreak::Kind::Gap;
    b.File = static_cast<std::uint16_t>(log_.Names.Files.size() - 1);
    b.Line = r.Line;
    // Measured from the reading before, so this must run before lastJd_ moves on. A step of 0.05
    // day is 72 minutes.
    b.GapMinutes = (r.JdMiddle - lastJd_) * 1440.0;
    Break(std::move(b));
}

void VisitBuilder::OnReading(const Reading& r) {
    // Left out before any state is touched, so these readings neither end a visit nor count
    // towards a gap.
    if (r.FastMode) return;
    // The later columns of a record line come straight after its first:
    // the same file, object and filter, and only the time moved on.
    if (r.Position > 1 && r.Line == namedLine_) {
        if (lastJd_ != 0 && r.JdMiddle - lastJd_ > gapDays_) EndAtGap(r);
        lastJd_ = r.JdMiddle;
        Add(r, lastFilter_, lastObject_);
        return;
    }
    if (r.File != currentFile_) {
        currentFile_ = std::string(r.File);
        log_.Names.Files.push_back(currentFile_);
        VisitBreak b;
        b.File = static_cast<std::uint16_t>(log_.Names.Files.size() - 1);
        b.Line = r.Line;
        b.Observer = std::move(nextObserver_);
        b.Telescope = std::move(nextTelescope_);
        // A moved-from string has no certain content; cleared, it cannot pass an old observer on
        // to the next file.
        nextObserver_.clear();
        nextTelescope_.clear();
        Break(std::move(b));
        lastJd_ = 0;
    } else {
        if (lastJd_ != 0 && r.JdMiddle - lastJd_ > gapDays_) EndAtGap(r);
    }
    lastJd_ = r.JdMiddle;
    std::uint16_t filter = FilterIndex(r.Filter);
    std::uint32_t object = ObjectIndex(r.Object);
    namedLine_ = r.Line;
    Add(r, filter, object);
}

void VisitBuilder::Add(const Reading& r, std::uint16_t filter, std::uint32_t object) {
    Open& open = open_[filter];
    // Each filter has its own open visit, so a star read in turn through two filters keeps both
    // going. Another object closes only the visit in its own filter. At 65535 readings a new visit
    // is begun, before the count could wrap to 0.
    if (open.Active && (open.Visit.Object != object || open.Visit.Readings == UINT16_MAX)) Close(open);
    if (!open.Active) {
        open = Open{};
        open.Active = true;
        open.Visit.Object = object;
        open.Visit.Filter = filter;
        open.Visit.Catalog = r.Catalog;
        open.Visit.File = static_cast<std::uint16_t>(log_.Names.Files.size() - 1);
        open.Visit.FirstLine = static_cast<std::uint32_t>(r.Line);
    }
    Visit& v = open.Visit;
    v.LastLine = static_cast<std::uint32_t>(r.Line);
    ++v.Readings;
    open.JdSum += r.JdMiddle;
    if (r.HasRate()) {
        open.RateSum += r.Rate;
        ++v.UsableReadings;
        // Only usable readings add exposure, so it covers the same readings as the rate: three of
        // 10 at scale 1 give 30, and one without a rate adds nothing.
        v.Exposure += r.Integration * r.Scale;
    } else if (!v.LeftOutLine) {
        // Only the first reading left out is recorded; a line of 0 means there has been none.
        v.LeftOutLine = static_cast<std::uint32_t>(r.Line);
        v.LeftOutOverflow = r.Count.Overflowed();
    }
}

VisitLog VisitBuilder::Finish() {
    // The last visit in each filter has no later reading to close it, so without this it would be
    // lost.
    CloseAll();
    // The names stay: a sink fed as the visits came may still need them.
    VisitLog out;
    out.Names = log_.Names;
    out.Visits = std::move(log_.Visits);
    out.Breaks = std::move(log_.Breaks);
    log_.Visits.clear();
    log_.Breaks.clear();
    return out;
}

}  // namespace reduce
