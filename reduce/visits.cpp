// Readings gathered into visits.
#include "reduce/visits.h"

#include <cstdint>
#include <utility>

#include "formats/text.h"

namespace reduce {

VisitBuilder::VisitBuilder(double gapMinutes) : sink_(collector_), gapDays_(gapMinutes / 1440.0) {}

VisitBuilder::VisitBuilder(VisitSink& sink, double gapMinutes) : sink_(sink), gapDays_(gapMinutes / 1440.0) {}

std::uint32_t VisitBuilder::ObjectIndex(std::string_view name) {
    VisitNames& names = log_.names;
    // Readings come in runs of one object, or turn between two (a star and
    // its comparison): the last two found are the likely ones.
    if (lastObject_ < names.objects.size() && names.objects[lastObject_] == name) return lastObject_;
    if (otherObject_ < names.objects.size() && names.objects[otherObject_] == name) {
        std::swap(lastObject_, otherObject_);
        return lastObject_;
    }
    otherObject_ = lastObject_;
    // A night has a handful of objects, taken in turn: looking through them
    // is quicker than the map until there are many.
    if (names.objects.size() <= 16) {
        for (std::uint32_t i = 0; i < names.objects.size(); ++i)
            if (names.objects[i] == name) return lastObject_ = i;
    }
    auto it = objectIds_.find(name);
    if (it != objectIds_.end()) return lastObject_ = it->second;
    auto id = lastObject_ = static_cast<std::uint32_t>(names.objects.size());
    names.objects.emplace_back(name);
    names.objectIsSky.push_back(IsSkyName(name));
    objectIds_.emplace(std::string(name), id);
    return id;
}

std::uint16_t VisitBuilder::FilterIndex(std::string_view code) {
    VisitNames& names = log_.names;
    code = formats::TrimView(code);
    if (lastFilter_ < names.filters.size() && names.filters[lastFilter_] == code) return lastFilter_;
    auto it = filterIds_.find(code);
    if (it != filterIds_.end()) return lastFilter_ = it->second;
    auto id = lastFilter_ = static_cast<std::uint16_t>(names.filters.size());
    names.filters.emplace_back(code);
    filterIds_.emplace(std::string(code), id);
    open_.emplace_back();
    return id;
}

void VisitBuilder::Close(Open& open) {
    if (!open.active) return;
    open.active = false;
    Visit& v = open.visit;
    v.jd = open.jdSum / v.readings;
    v.rate = v.usable ? open.rateSum / v.usable : 0;
    sink_.OnVisit(v);
}

void VisitBuilder::CloseAll() {
    for (Open& open : open_) Close(open);
}

void VisitBuilder::Break(VisitBreak b) {
    CloseAll();
    sink_.OnBreak(b);
}

void VisitBuilder::OnHeader(const HeaderSeen& h) {
    if (h.file != currentFile_) {
        // A file's own first header: its file break tells it.
        nextObserver_ = std::string(h.observer);
        nextTelescope_ = std::string(h.telescope);
        return;
    }
    VisitBreak b;
    b.kind = VisitBreak::Kind::Header;
    b.file = static_cast<std::uint16_t>(log_.names.files.size() - 1);
    b.line = h.line;
    b.observer = std::string(h.observer);
    b.telescope = std::string(h.telescope);
    Break(std::move(b));
    lastJd_ = 0;
}

void VisitBuilder::EndAtGap(const Reading& r) {
    VisitBreak b;
    b.kind = VisitBreak::Kind::Gap;
    b.file = static_cast<std::uint16_t>(log_.names.files.size() - 1);
    b.line = r.line;
    b.gapMinutes = (r.jdMiddle - lastJd_) * 1440.0;
    Break(std::move(b));
}

void VisitBuilder::OnReading(const Reading& r) {
    if (r.fastMode) return;
    // The later columns of a record line come straight after its first:
    // the same file, object and filter, and only the time moved on.
    if (r.position > 1 && r.line == namedLine_) {
        if (lastJd_ != 0 && r.jdMiddle - lastJd_ > gapDays_) EndAtGap(r);
        lastJd_ = r.jdMiddle;
        Add(r, lastFilter_, lastObject_);
        return;
    }
    if (r.file != currentFile_) {
        currentFile_ = std::string(r.file);
        log_.names.files.push_back(currentFile_);
        VisitBreak b;
        b.file = static_cast<std::uint16_t>(log_.names.files.size() - 1);
        b.line = r.line;
        b.observer = std::move(nextObserver_);
        b.telescope = std::move(nextTelescope_);
        nextObserver_.clear();
        nextTelescope_.clear();
        Break(std::move(b));
        lastJd_ = 0;
    } else {
        if (lastJd_ != 0 && r.jdMiddle - lastJd_ > gapDays_) EndAtGap(r);
    }
    lastJd_ = r.jdMiddle;
    std::uint16_t filter = FilterIndex(r.filter);
    std::uint32_t object = ObjectIndex(r.object);
    namedLine_ = r.line;
    Add(r, filter, object);
}

void VisitBuilder::Add(const Reading& r, std::uint16_t filter, std::uint32_t object) {
    Open& open = open_[filter];
    if (open.active && (open.visit.object != object || open.visit.readings == UINT16_MAX)) Close(open);
    if (!open.active) {
        open = Open{};
        open.active = true;
        open.visit.object = object;
        open.visit.filter = filter;
        open.visit.catalog = r.catalog;
        open.visit.file = static_cast<std::uint16_t>(log_.names.files.size() - 1);
        open.visit.firstLine = static_cast<std::uint32_t>(r.line);
    }
    Visit& v = open.visit;
    v.lastLine = static_cast<std::uint32_t>(r.line);
    ++v.readings;
    open.jdSum += r.jdMiddle;
    if (r.HasRate()) {
        open.rateSum += r.rate;
        ++v.usable;
        v.exposure += r.integration * r.scale;
    } else if (!v.leftOutLine) {
        v.leftOutLine = static_cast<std::uint32_t>(r.line);
        v.leftOutOverflow = r.count.Overflowed();
    }
}

VisitLog VisitBuilder::Finish() {
    CloseAll();
    // The names stay: a sink fed as the visits came may still need them.
    VisitLog out;
    out.names = log_.names;
    out.visits = std::move(log_.visits);
    out.breaks = std::move(log_.breaks);
    log_.visits.clear();
    log_.breaks.clear();
    return out;
}

}  // namespace reduce
