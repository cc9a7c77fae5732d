// One reading of M31 through V, as the data-file tests record it.
#pragma once

#include <cstdint>
#include <string>

#include "korvelin/context/acquisition_files.h"

namespace korvelin_test {

inline korvelin::ReadingRecord Reading(std::int32_t count, std::string comment = "") {
    korvelin::ReadingRecord r;
    r.Date = "01-15-2026";
    r.Time = "21:00:05";
    r.Catalog = "A";
    r.Object = "M31       ";
    r.Filter = " V";
    r.Counts = {count, 0, 0, 0};
    r.IntegrationMs = 1000;
    r.Scale = 10;
    r.Comments = (comment + std::string(20, ' ')).substr(0, 20);
    return r;
}

}  // namespace korvelin_test
