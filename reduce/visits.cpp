// Readings gathered into visits.
#include "reduce/visits.h"

#include <cstdint>

#include "platform/text.h"

namespace reduce {

std::uint32_t VisitBuilder::ObjectIndex(std::string_view name) {
    // Readings come in runs of one object: the last one found is the likely one.
    if (lastObject_ < log_.objects.size() && log_.objects[lastObject_] == name) return lastObject_;
    auto it = objectIds_.find(name);
    if (it != objectIds_.end()) return lastObject_ = it->second;
    auto id = lastObject_ = static_cast<std::uint32_t>(log_.objects.size());
    log_.objects.emplace_back(name);
    log_.objectIsSky.push_back(IsSkyName(name));
    objectIds_.emplace(std::string(name), id);
    return id;
}

std::uint16_t VisitBuilder::FilterIndex(std::string_view code) {
    code = platform::TrimView(code);
    if (lastFilter_ < log_.filters.size() && log_.filters[lastFilter_] == code) return lastFilter_;
    auto it = filterIds_.find(code);
    if (it != filterIds_.end()) return lastFilter_ = it->second;
    auto id = lastFilter_ = static_cast<std::uint16_t>(log_.filters.size());
    log_.filters.emplace_back(code);
    filterIds_.emplace(std::string(code), id);
    open_.emplace_back();
    return id;
}

void VisitBuilder::Close(Open& open) {
    if (!open.active) return;
    open.active = false;
    Visit& v = open.visit;
    v.jd = open.jdSum / v.readings;
    v.rate = v.bad ? 0 : static_cast<float>(open.rateSum / v.readings);
    log_.visits.push_back(v);
}

void VisitBuilder::CloseAll() {
    for (Open& open : open_) Close(open);
}

void VisitBuilder::OnReading(const Reading& r) {
    if (r.fastMode) return;
    if (r.file != currentFile_) {
        CloseAll();
        currentFile_ = std::string(r.file);
        log_.files.push_back(currentFile_);
    }
    std::uint16_t filter = FilterIndex(r.filter);
    std::uint32_t object = ObjectIndex(r.object);
    Open& open = open_[filter];
    // A visit is also ended where its line count would not fit its fields.
    if (open.active && (open.visit.object != object || open.visit.readings == UINT16_MAX ||
                        r.line - open.visit.firstLine >= UINT16_MAX))
        Close(open);
    if (!open.active) {
        open = Open{};
        open.active = true;
        open.visit.object = object;
        open.visit.filter = filter;
        open.visit.catalog = r.catalog;
        open.visit.file = static_cast<std::uint16_t>(log_.files.size() - 1);
        open.visit.firstLine = static_cast<std::uint32_t>(r.line);
    }
    Visit& v = open.visit;
    auto distance = static_cast<std::uint16_t>(r.line - v.firstLine);
    v.lines = distance;
    ++v.readings;
    open.jdSum += r.jdMiddle;
    if (r.HasRate()) {
        open.rateSum += r.rate;
        v.exposure += static_cast<float>(r.integration * r.scale);
    } else if (!v.bad) {
        v.bad = static_cast<std::uint16_t>(distance + 1);
        v.overflow = r.count.Overflowed();
    }
}

VisitLog VisitBuilder::Finish() {
    CloseAll();
    return std::move(log_);
}

}  // namespace reduce
