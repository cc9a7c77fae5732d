/*
 * Checks platform::Files, which reads and writes files through numbered channels below one
 * directory and follows DOS habits: names in any case, backslashes, CR LF line ends, Ctrl-Z as the
 * end of text and fixed-length records. A channel is opened in a mode, used and closed, and the
 * outcome of these calls comes back as a FileError. The fixture's Put and Get go round the
 * channels with plain streams, so what Files writes is judged by the bytes on disk, and what it
 * reads was laid down without its help.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
protected:
    // Files is built on the scratch directory, so relative names in the tests are looked up there
    // and not in the working directory.
    FilesTest() {
        std::string pattern = (fs::temp_directory_path() / "km-files-XXXXXX").string();
        Dir = mkdtemp(pattern.data());
        Files = std::make_unique<platform::Files>(Dir);
    }
    // Files goes first, so nothing still works on the directory while it is removed. The owner
    // then gets full access to the entries, since a directory without write permission would keep
    // its contents. Errors are ignored because a destructor must not throw.
    ~FilesTest() override {
        Files.reset();
        std::error_code ignored;
        for (auto& entry : fs::recursive_directory_iterator(Dir, ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(Dir, ignored);
    }
    // Missing parent directories are created on the way, so a name such as "Data/Filters.Cfg"
    // works at once.
    void Put(const std::string& name, const std::string& contents) {
        fs::create_directories((Dir / name).parent_path());
        std::ofstream(Dir / name, std::ios::binary) << contents;
    }
    // Takes the name exactly as spelled, without the matching in any case that Files does, and
    // gives empty text for a missing file.
    std::string Get(const std::string& name) {
        std::ifstream in(Dir / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    fs::path Dir;
    std::unique_ptr<platform::Files> Files;
};

TEST_F(FilesTest, ErrorCodesOfOpening) {
    Put("READONLY.DAT", "old\r\n");
    chmod((Dir / "READONLY.DAT").c_str(), 0444);
    fs::create_directory(Dir / "SUB");
    // Longer than the 255 bytes a file name may usually have.
    const std::string longName(300, 'A');
    // A missing last part gives NotFound when the mode needs an existing file, while a missing
    // directory on the way gives PathNotFound in any of the modes tried. A wildcard, an empty
    // name, a directory or a trailing backslash makes the name itself bad.
    struct Case { std::string Name; FileMode Mode; platform::FileError Code; } cases[] = {
        {"MISSING.DAT", FileMode::Input, FileError::NotFound},
        {"MISSING.HLP", FileMode::Random, FileError::NotFound},
        {"NODIR\\NIGHT.DAT", FileMode::Output, FileError::PathNotFound},
        {"NODIR/NIGHT.DAT", FileMode::Input, FileError::PathNotFound},
        {"READONLY.DAT\\X", FileMode::Input, FileError::PathNotFound},   // a file on the way
        {"READONLY.DAT", FileMode::Output, FileError::PathFileAccess},
        {"READONLY.DAT", FileMode::Append, FileError::PathFileAccess},
        {"SUB", FileMode::Input, FileError::BadFileName},
        {"", FileMode::Output, FileError::BadFileName},
        {"SUB\\", FileMode::Output, FileError::BadFileName},
        {longName, FileMode::Output, FileError::BadFileName},
        {"NIGHT*.DAT", FileMode::Output, FileError::BadFileName},
    };
    // All cases share channel 1, which works only because each Open fails and leaves it free; one
    // success would turn the next result into AlreadyOpen.
    for (const Case& c : cases) EXPECT_EQ(Files->Open(1, c.Name, c.Mode, 123), c.Code) << c.Name;
    EXPECT_FALSE(Files->IsOpen(1));
    // The refused Output must not have emptied the file first.
    EXPECT_EQ(Get("READONLY.DAT"), "old\r\n");
}

TEST_F(FilesTest, ErrorCodesOfChannels) {
    Put("A.TXT", "x\r\n");
    // Channel numbers start at 1.
    EXPECT_EQ(Files->Open(0, "A.TXT", FileMode::Input), FileError::BadFileNameOrNumber);
    EXPECT_EQ(Files->Open(1, "A.TXT", FileMode::Input), FileError::None);
    // Here the channel is what is taken. The same code comes back below when the channel is free
    // but the file is already open on another.
    EXPECT_EQ(Files->Open(1, "A.TXT", FileMode::Input), FileError::AlreadyOpen);
    std::string text;
    EXPECT_EQ(Files->ReadLine(2, text), FileError::BadFileNameOrNumber);
    EXPECT_EQ(Files->Write(1, "no"), FileError::BadFileNameOrNumber);    // opened for reading
    EXPECT_EQ(Files->Open(2, "B.TXT", FileMode::Append), FileError::None);
    EXPECT_EQ(Files->Open(3, "b.txt", FileMode::Output), FileError::AlreadyOpen);  // the same file twice
    // 1 and 2 are in use and the refused Open did not hold on to 3, so 3 is the lowest free
    // number.
    EXPECT_EQ(Files->FreeChannel(), 3);
    Files->CloseAll();
    EXPECT_FALSE(Files->IsOpen(1));
    EXPECT_FALSE(Files->IsOpen(2));
}

TEST_F(FilesTest, ErrnoCodes) {
    EXPECT_EQ(FileErrorFromErrno(ENOSPC), FileError::DiskFull);
    EXPECT_EQ(FileErrorFromErrno(EIO), FileError::DeviceIO);
    EXPECT_EQ(FileErrorFromErrno(EMFILE), FileError::TooManyFiles);
    // A read-only file system gets the same code as a read-only file, so callers handle both
    // alike.
    EXPECT_EQ(FileErrorFromErrno(EROFS), FileError::PathFileAccess);
    EXPECT_EQ(FileErrorFromErrno(EAGAIN), FileError::AccessDenied);
}

// Only regular files are opened. A fifo is refused at once, whether or not
// anyone reads it (it would hold open() for good), a device is refused, and
// a link is never written through: the file it names keeps its text. The
// kind is told for the message.
TEST_F(FilesTest, OnlyRegularFilesAreOpened) {
    Put("TARGET.DAT", "KEEP ME\r\n");
    fs::create_symlink(Dir / "TARGET.DAT", Dir / "LINK.DAT");
    ASSERT_EQ(mkfifo((Dir / "PIPE.DAT").c_str(), 0666), 0);
    struct Case { const char* Name; EntryKind Kind; } cases[] = {
        {"LINK.DAT", EntryKind::Link}, {"PIPE.DAT", EntryKind::Fifo}, {"/dev/null", EntryKind::Device}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // KindOf tells about the entry itself: a link is reported as a link although it leads to a
        // regular file.
        EXPECT_EQ(Files->KindOf(c.Name), c.Kind);
        for (FileMode mode : {FileMode::Output, FileMode::Append})
            EXPECT_EQ(Files->Open(1, c.Name, mode), FileError::PathFileAccess);
        EXPECT_FALSE(Files->IsOpen(1));
    }
    // The fifo and the device are refused for reading as well; only the link differs between
    // reading and writing.
    EXPECT_EQ(Files->Open(1, "PIPE.DAT", FileMode::Input), FileError::PathFileAccess);
    EXPECT_EQ(Files->Open(1, "/dev/null", FileMode::Input), FileError::PathFileAccess);
    EXPECT_EQ(Get("TARGET.DAT"), "KEEP ME\r\n");
    // Removal refuses a link too. That it is still there shows further down, where it is opened
    // for reading.
    EXPECT_EQ(Files->Remove("LINK.DAT"), FileError::PathFileAccess);
    EXPECT_TRUE(fs::exists(Dir / "TARGET.DAT"));

    // Reading through a link is still reading the file.
    ASSERT_EQ(Files->Open(1, "LINK.DAT", FileMode::Input), FileError::None);
    Files->Close(1);
    EXPECT_EQ(Files->KindOf("TARGET.DAT"), EntryKind::Regular);
    EXPECT_EQ(Files->KindOf("MISSING.DAT"), EntryKind::Missing);
}

TEST_F(FilesTest, WritingAnewAppendingAndLineEnds) {
    ASSERT_EQ(Files->Open(1, "NIGHT.DAT", FileMode::Output), FileError::None);
    EXPECT_EQ(Files->Write(1, "HEADER"), FileError::None);
    // False leaves out the line end, so this text and the next write make up the single line "part
    // one".
    EXPECT_EQ(Files->Write(1, "part ", false), FileError::None);
    EXPECT_EQ(Files->Write(1, "one"), FileError::None);
    // Read while the channel is still open: a finished Write must not linger in a buffer of the
    // program, where a crash would lose it.
    EXPECT_EQ(Get("NIGHT.DAT"), "HEADER\r\npart one\r\n");  // on the file before Close
    EXPECT_EQ(Files->Sync(1), FileError::None);
    EXPECT_EQ(Files->Close(1), FileError::None);

    ASSERT_EQ(Files->Open(1, "night.dat", FileMode::Append), FileError::None);  // any case
    EXPECT_EQ(Files->Write(1, "more"), FileError::None);
    Files->Close(1);
    EXPECT_EQ(Get("NIGHT.DAT"), "HEADER\r\npart one\r\nmore\r\n");
    // Where case matters, a second file under the lower-case name would be a mistake. Where it
    // does not, both spellings exist but are the same file, and that is allowed.
    EXPECT_FALSE(fs::exists(Dir / "night.dat") && !fs::equivalent(Dir / "night.dat", Dir / "NIGHT.DAT"));

    ASSERT_EQ(Files->Open(1, "NEW.DAT", FileMode::Append), FileError::None);  // created when missing
    Files->Close(1);
    EXPECT_TRUE(fs::exists(Dir / "NEW.DAT"));
    ASSERT_EQ(Files->Open(1, "NIGHT.DAT", FileMode::Output), FileError::None);  // emptied
    Files->Close(1);
    EXPECT_EQ(Get("NIGHT.DAT"), "");
}

// A write that stops short (a disk with only a few bytes left) takes the
// file back to where its text began, so the file ends in a whole line, and
// the next write goes on from there once there is room again.
TEST_F(FilesTest, AShortWriteLeavesWholeLines) {
    // The second line takes 13 bytes with its CR LF. The cases stop it before its first byte,
    // inside the text, and with 12 bytes at the very last one, when only the LF is missing.
    struct Case {
        FileMode Mode;
        long long Left;   // bytes the disk takes after the first line
    } cases[] = {{FileMode::Append, 0}, {FileMode::Append, 5}, {FileMode::Output, 5}, {FileMode::Output, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Left) + " bytes left");
        // Each case starts from an empty file, so Append does not pick up the lines of the case
        // before.
        Put("NIGHT.DAT", "");
        ASSERT_EQ(Files->Open(1, "NIGHT.DAT", c.Mode), FileError::None);
        // The first line takes exactly 12 bytes with its CR LF, so it fits and Left is what
        // remains for the second.
        Files->SetSpaceLeft(12 + c.Left);
        EXPECT_EQ(Files->Write(1, "first line"), FileError::None);
        EXPECT_EQ(Files->Write(1, "second line"), FileError::DiskFull);
        EXPECT_EQ(Get("NIGHT.DAT"), "first line\r\n");
        // A negative value lifts the limit again. The third line must then follow the first
        // directly, with no gap or rest of the second between them.
        Files->SetSpaceLeft(-1);
        EXPECT_EQ(Files->Write(1, "third line"), FileError::None);
        EXPECT_EQ(Files->Close(1), FileError::None);
        EXPECT_EQ(Get("NIGHT.DAT"), "first line\r\nthird line\r\n");
    }
}

TEST_F(FilesTest, LengthAndTruncate) {
    Put("OLD.DAT", "kept\r\n");
    ASSERT_EQ(Files->Open(1, "OLD.DAT", FileMode::Append), FileError::None);
    // Starts at a value no file can have, so the 6 below must come from the call: four letters and
    // CR LF.
    long long length = -1;
    EXPECT_EQ(Files->Length(1, length), FileError::None);
    EXPECT_EQ(length, 6);
    // Two bytes without a line end bring the file to 8. Truncate takes it back to 6, and the next
    // write must start there; a write position left at 8 would leave a gap of two bytes.
    EXPECT_EQ(Files->Write(1, "@\b", false), FileError::None);
    EXPECT_EQ(Files->Truncate(1, length), FileError::None);
    EXPECT_EQ(Files->Write(1, "next"), FileError::None);
    Files->Close(1);
    EXPECT_EQ(Get("OLD.DAT"), "kept\r\nnext\r\n");
    // The channel is closed by now, so its number no longer stands for a file.
    EXPECT_EQ(Files->Truncate(1, 0), FileError::BadFileNameOrNumber);
}

TEST_F(FilesTest, NamesAreMatchedInAnyCase) {
    Put("Data/Filters.Cfg", "U,1\r\n");
    std::string line;
    // The drive letter is dropped, the backslash separates directories, and both parts of the name
    // are matched without regard to case.
    ASSERT_EQ(Files->Open(1, "C:DATA\\FILTERS.CFG", FileMode::Input), FileError::None);
    EXPECT_EQ(Files->ReadLine(1, line), FileError::None);
    EXPECT_EQ(line, "U,1");
    Files->Close(1);
    // With true an existing file is looked for, and the path comes back in the spelling found on
    // disk, not the one asked for.
    EXPECT_EQ(Files->Resolve("data\\filters.cfg", true), Dir / "Data" / "Filters.Cfg");
    // A new file keeps the name as given; the directory it goes into is found in any case.
    EXPECT_EQ(Files->Resolve("DATA\\NEW.DAT", false), Dir / "Data" / "NEW.DAT");
    EXPECT_EQ(Files->Resolve((Dir / "Data" / "x").string(), false), Dir / "Data" / "x");  // absolute as typed
    // A DOS path with a drive and a root stays inside the observing directory.
    EXPECT_EQ(Files->Resolve("C:\\DATA\\N1.RAW", false), Dir / "Data" / "N1.RAW");
    EXPECT_EQ(Files->Resolve("\\DATA\\N1.RAW", false), Dir / "Data" / "N1.RAW");

    Put("night.dat", "old\r\n");
    // Output under another spelling must empty and reuse the entry that is there; otherwise
    // "night.dat" would keep its old text beside a new file.
    ASSERT_EQ(Files->Open(2, "NIGHT.DAT", FileMode::Output), FileError::None);  // replaces the existing entry
    Files->Write(2, "new");
    Files->Close(2);
    EXPECT_EQ(Get("night.dat"), "new\r\n");
    EXPECT_FALSE(fs::exists(Dir / "NIGHT.DAT") && !fs::equivalent(Dir / "NIGHT.DAT", Dir / "night.dat"));
}

TEST_F(FilesTest, ReadingLinesItemsAndCharacters) {
    // One channel is read by item, by character and by line in turn, and each call goes on where
    // the last one stopped. The contents hold all three line ends, CR LF, LF and CR, and a last
    // line with none.
    Put("OLIST.TXT", "  TITLE, two\r\n\r\n S HD 1234     V\r\nlast\nbare\rend");
    ASSERT_EQ(Files->Open(1, "OLIST.TXT", FileMode::Input), FileError::None);
    std::string text;
    // An item drops its leading blanks and ends at a comma or a line end, which is consumed with
    // it.
    EXPECT_EQ(Files->ReadItem(1, text), FileError::None);
    EXPECT_EQ(text, "TITLE");
    EXPECT_EQ(Files->ReadItem(1, text), FileError::None);
    EXPECT_EQ(text, "two");                     // the CR LF is consumed
    EXPECT_EQ(Files->ReadItem(1, text), FileError::None);
    EXPECT_EQ(text, "");                        // an empty line is an empty item
    // Unlike an item, characters keep the leading blank, so fixed columns can be read this way
    // before the rest of the line is taken as an item.
    EXPECT_EQ(Files->ReadChars(1, 3, text), FileError::None);
    EXPECT_EQ(text, " S ");
    EXPECT_EQ(Files->ReadItem(1, text), FileError::None);
    EXPECT_EQ(text, "HD 1234     V");           // inner and trailing blanks stay
    // Six characters run across the line end into the next line, so the ReadLine after them gets
    // only the "are" of "bare".
    EXPECT_EQ(Files->ReadChars(1, 6, text), FileError::None);
    EXPECT_EQ(text, "last\nb");                 // line ends count as characters
    EXPECT_EQ(Files->ReadLine(1, text), FileError::None);
    EXPECT_EQ(text, "are");                     // a lone CR ends the line
    EXPECT_FALSE(Files->AtEnd(1));
    EXPECT_EQ(Files->ReadLine(1, text), FileError::None);
    EXPECT_EQ(text, "end");                     // the last line without its line end
    EXPECT_TRUE(Files->AtEnd(1));
    // Once the text is used up, each of the three ways of reading reports PastEnd instead of
    // giving empty text with no error.
    EXPECT_EQ(Files->ReadLine(1, text), FileError::PastEnd);
    EXPECT_EQ(Files->ReadItem(1, text), FileError::PastEnd);
    EXPECT_EQ(Files->ReadChars(1, 1, text), FileError::PastEnd);
}

TEST_F(FilesTest, CtrlZEndsTheFile) {
    Put("A.TXT", "one\r\ntwo\x1Arubbish");
    ASSERT_EQ(Files->Open(1, "A.TXT", FileMode::Input), FileError::None);
    std::string text;
    EXPECT_EQ(Files->ReadLine(1, text), FileError::None);
    EXPECT_FALSE(Files->AtEnd(1));
    EXPECT_EQ(Files->ReadItem(1, text), FileError::None);
    EXPECT_EQ(text, "two");
    // Bytes follow, but for lines and items the text ends at the Ctrl-Z. It is not consumed, so
    // reading characters can go on from it.
    EXPECT_TRUE(Files->AtEnd(1));
    EXPECT_EQ(Files->ReadItem(1, text), FileError::PastEnd);
    EXPECT_EQ(Files->ReadLine(1, text), FileError::PastEnd);
    EXPECT_EQ(Files->ReadChars(1, 3, text), FileError::None);  // characters are read as they are
    EXPECT_EQ(text, "\x1Aru");
    // Only the five characters "bbish" are left, and asking for ten is an error, not a shorter
    // answer.
    EXPECT_EQ(Files->ReadChars(1, 10, text), FileError::PastEnd);
}

TEST_F(FilesTest, Records) {
    std::string file;
    // Builds a record of 123 bytes: the text's length in two bytes, low byte first, then the text,
    // padded with blanks. "@T>Topics" starts with 9 and 0. The text may have at most 121
    // characters, or the record would outgrow its length and shift those after it.
    auto record = [&](const std::string& text) {
        std::string r(123, ' ');
        r[0] = static_cast<char>(text.size() & 0xFF);
        r[1] = static_cast<char>(text.size() >> 8);
        r.replace(2, text.size(), text);
        file += r;
    };
    record("@T>Topics");
    record(std::string(121, 'x'));
    // The size is given because the text holds a null byte, and the literal is split because "abc"
    // would otherwise be read as part of the hex number. The record claims five characters but has
    // three, and only those three come back.
    file += std::string("\x05\x00" "abc", 5);   // a short last record claims more than it holds
    Put("KORVELIN.HLP", file);
    ASSERT_EQ(Files->Open(4, "korvelin.hlp", FileMode::Random, 123), FileError::None);
    std::string text;
    EXPECT_EQ(Files->ReadRecord(4, 1, text), FileError::None);
    EXPECT_EQ(text, "@T>Topics");
    EXPECT_EQ(Files->ReadRecord(4, 2, text), FileError::None);
    EXPECT_EQ(text, std::string(121, 'x'));
    EXPECT_EQ(Files->ReadRecord(4, 3, text), FileError::None);
    EXPECT_EQ(text, "abc");
    EXPECT_FALSE(Files->AtEnd(4));
    // Record 9 would begin at byte 984 of a file of 251 bytes. Reading there is no error: it gives
    // empty text, and only then does AtEnd turn true.
    EXPECT_EQ(Files->ReadRecord(4, 9, text), FileError::None);
    EXPECT_EQ(text, "");
    EXPECT_TRUE(Files->AtEnd(4));
    // Records are counted from 1, so 0 is refused.
    EXPECT_EQ(Files->ReadRecord(4, 0, text), FileError::BadFileNameOrNumber);
}

TEST_F(FilesTest, ReplaceWhole) {
    Put("DPARMS.CFG", "old\r\n");
    // The new contents go into the existing entry, whose spelling differs from the name given.
    EXPECT_EQ(Files->ReplaceWhole("dparms.cfg", "new\r\n"), FileError::None);
    EXPECT_EQ(Get("DPARMS.CFG"), "new\r\n");
    EXPECT_FALSE(fs::exists(Dir / "dparms.cfg") && !fs::equivalent(Dir / "dparms.cfg", Dir / "DPARMS.CFG"));

    chmod((Dir / "DPARMS.CFG").c_str(), 0444);
    // The old file's read-only mode is respected, and its contents survive the refusal.
    EXPECT_EQ(Files->ReplaceWhole("DPARMS.CFG", "lost\r\n"), FileError::PathFileAccess);
    EXPECT_EQ(Get("DPARMS.CFG"), "new\r\n");
    EXPECT_EQ(Files->ReplaceWhole("NODIR\\DPARMS.CFG", "x"), FileError::PathNotFound);
    int entries = 0;
    for ([[maybe_unused]] auto& entry : fs::directory_iterator(Dir)) ++entries;
    EXPECT_EQ(entries, 1);  // no temporary file left behind

    // A link at the name is refused, not followed, and stays a link.
    Put("OTHER.CFG", "other\r\n");
    fs::create_symlink(Dir / "OTHER.CFG", Dir / "LINKED.CFG");
    EXPECT_EQ(Files->ReplaceWhole("linked.cfg", "x"), FileError::PathFileAccess);
    EXPECT_TRUE(fs::is_symlink(Dir / "LINKED.CFG"));
    EXPECT_EQ(Get("OTHER.CFG"), "other\r\n");
}

TEST_F(FilesTest, Remove) {
    Put("night.raw.jnl", "x");
    // Removal matches names in any case as well.
    EXPECT_EQ(Files->Remove("NIGHT.RAW.JNL"), FileError::None);
    EXPECT_FALSE(fs::exists(Dir / "night.raw.jnl"));
    // With the file gone only the last part is missing, hence NotFound; a missing directory is
    // told apart as PathNotFound.
    EXPECT_EQ(Files->Remove("NIGHT.RAW.JNL"), FileError::NotFound);
    EXPECT_EQ(Files->Remove("NODIR\\NIGHT.RAW.JNL"), FileError::PathNotFound);
    fs::create_directory(Dir / "DATA");
    // A directory is not removed even when it is empty, as this one is.
    EXPECT_EQ(Files->Remove("DATA"), FileError::BadFileName);
    EXPECT_TRUE(fs::exists(Dir / "DATA"));
}

}  // namespace
}  // namespace platform
