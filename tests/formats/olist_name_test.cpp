// The one rule by which a typed list name names the OList file.
#include <gtest/gtest.h>

#include "formats/olist_name.h"

namespace {

struct NameCase {
    const char* Typed;
    const char* File;      // nullptr: refused
};

TEST(OListName, TypedNamesAndTheFilesTheyName) {
    const NameCase cases[] = {
        {"", "DEFAULT.OLS"},
        {"   ", "DEFAULT.OLS"},
        {"night1", "NIGHT1.OLS"},
        {"my list.ols", "MYLIST.OLS"},
        {"Summer night 2", "SUMMERNIGHT2.OLS"},   // no cut to eight characters
        {"delcep.txt", "DELCEP.TXT"},
        {".ols", "DEFAULT.OLS"},
        {"lists/Night", "lists/NIGHT.OLS"},       // the directory as typed
        {"C:\\Lists\\n1", "C:\\Lists\\N1.OLS"},
        {"lists/", "lists/DEFAULT.OLS"},
        {"a*b?;c", "ABC.OLS"},
        {"..", nullptr},
        {"lists/...", nullptr},
        {"caf\x82", nullptr},                      // a code page 437 letter
        {"tab\there", nullptr},
    };
    for (const NameCase& c : cases) {
        formats::OListName name = formats::OListFileName(c.Typed);
        if (c.File) {
            EXPECT_EQ(name.File, c.File) << c.Typed;
            EXPECT_EQ(name.Problem, "") << c.Typed;
        } else {
            EXPECT_EQ(name.File, "") << c.Typed;
            EXPECT_NE(name.Problem, "") << c.Typed;
        }
    }
}

}  // namespace
