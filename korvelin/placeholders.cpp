// Link placeholders: weak definitions of operations whose modules are being
// written, so every test links while the tree grows. A real definition
// anywhere in the program replaces its placeholder; this file goes away
// once every module is in.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdio>
#include <cstdlib>

#include "korvelin/control/fastmode.h"
#include "korvelin/control/help_viewer.h"
#include "korvelin/control/olist_run.h"
#include "korvelin/control/parameter_file.h"
#include "korvelin/control/reading_engine.h"
#include "korvelin/control/settings.h"
#include "korvelin/control/startup.h"
#include "korvelin/control/status_display.h"
#include "korvelin/control/time_date.h"
#include "korvelin/files/data_file.h"
#include "korvelin/files/fastmode_file.h"
#include "korvelin/files/file_errors.h"
#include "korvelin/files/olist_file.h"
#include "korvelin/instrument/board.h"
#include "korvelin/instrument/delay.h"
#include "korvelin/tui/display.h"
#include "korvelin/tui/pulldown.h"

namespace korvelin {
namespace { [[noreturn]] void Missing(const char* name) { std::fprintf(stderr, "placeholder called: %s\n", name); std::abort(); } }
// The whole body is a call to Missing, which prints the name on standard error and aborts. A test
// can therefore link with a function it never reaches, and one that does reach it stops at once
// with "placeholder called: RunFastMode" instead of going on with a made-up result. The name is
// typed a second time as a plain string, so a renamed function needs its string changed as well,
// or the report names the wrong one.
[[gnu::weak]] void RunFastMode(Korvelin& k, int mode) { Missing("RunFastMode"); }
// The linker makes the choice, not the compiler. One ordinary definition beside a weak one is no
// error, but two ordinary ones are a duplicate symbol, so the attribute has to stay on this side
// only.
[[gnu::weak]] void HELPVIEW(Korvelin& k) { Missing("HELPVIEW"); }
[[gnu::weak]] void ABOUTBOX(Korvelin& k) { Missing("ABOUTBOX"); }
[[gnu::weak]] void RunOListCommand(Korvelin& k) { Missing("RunOListCommand"); }
[[gnu::weak]] void OListStep(Korvelin& k) { Missing("OListStep"); }
[[gnu::weak]] void RunOListLoop(Korvelin& k) { Missing("RunOListLoop"); }
[[gnu::weak]] void ReadParameterFile(Korvelin& k) { Missing("ReadParameterFile"); }
[[gnu::weak]] void WriteParameterFile(Korvelin& k) { Missing("WriteParameterFile"); }
[[gnu::weak]] void ToggleNightMode(Korvelin& k) { Missing("ToggleNightMode"); }
[[gnu::weak]] void RunReadings(Korvelin& k) { Missing("RunReadings"); }
[[gnu::weak]] void TestRead(Korvelin& k) { Missing("TestRead"); }
// The linker matches the mangled name, which holds the parameter types. A real ReportReading
// taking a std::int64_t would be a separate overload, and callers compiled for std::int32_t would
// still land here.
[[gnu::weak]] void ReportReading(Korvelin& k, std::int32_t count) { Missing("ReportReading"); }
[[gnu::weak]] void BeginInterval(Korvelin& k, std::string_view object, std::string_view catalog) { Missing("BeginInterval"); }
[[gnu::weak]] void SetTarget(Korvelin& k, std::string_view object, std::string_view catalog) { Missing("SetTarget"); }
// No return statement is needed although a bool is promised: Missing is [[noreturn]], so control
// never reaches the closing brace. If Missing could come back, this function and the other
// non-void ones below would run off their end, which is undefined behaviour.
[[gnu::weak]] bool SelectFilterByName(Korvelin& k, std::string_view name) { Missing("SelectFilterByName"); }
[[gnu::weak]] void AskComments(Korvelin& k) { Missing("AskComments"); }
[[gnu::weak]] void PollAbortKey(Korvelin& k) { Missing("PollAbortKey"); }
[[gnu::weak]] std::string EnterObject(Korvelin& k) { Missing("EnterObject"); }
[[gnu::weak]] std::string EnterCatalog(Korvelin& k) { Missing("EnterCatalog"); }
[[gnu::weak]] int CatalogValid(std::string_view catalog) { Missing("CatalogValid"); }
[[gnu::weak]] void ToggleCatalogCheck(Korvelin& k) { Missing("ToggleCatalogCheck"); }
[[gnu::weak]] void FilterCommand(Korvelin& k) { Missing("FilterCommand"); }
[[gnu::weak]] void EnterInterval(Korvelin& k) { Missing("EnterInterval"); }
[[gnu::weak]] void EnterFInterval(Korvelin& k) { Missing("EnterFInterval"); }
[[gnu::weak]] void EnterIntegration(Korvelin& k) { Missing("EnterIntegration"); }
[[gnu::weak]] void EnterScale(Korvelin& k) { Missing("EnterScale"); }
[[gnu::weak]] void SkyCommand(Korvelin& k, int skyType) { Missing("SkyCommand"); }
[[gnu::weak]] void SetSkyType(Korvelin& k, int skyType) { Missing("SetSkyType"); }
[[gnu::weak]] void ToggleAutoObject(Korvelin& k) { Missing("ToggleAutoObject"); }
[[gnu::weak]] void ToggleAutoSky(Korvelin& k) { Missing("ToggleAutoSky"); }
// The two strings are references for the caller's own objects, and nothing is written to them
// before the abort. The & is part of the signature: a version taking the strings by value would
// not replace this one.
[[gnu::weak]] void AskObjectAndCatalog(Korvelin& k, std::string& object, std::string& catalog) { Missing("AskObjectAndCatalog"); }
[[gnu::weak]] void StartUp(Korvelin& k) { Missing("StartUp"); }
[[gnu::weak]] void Initialise(Korvelin& k) { Missing("Initialise"); }
[[gnu::weak]] void MainLoop(Korvelin& k) { Missing("MainLoop"); }
[[gnu::weak]] void DispatchCommand(Korvelin& k, int menu, int item) { Missing("DispatchCommand"); }
[[gnu::weak]] void ExitCommand(Korvelin& k) { Missing("ExitCommand"); }
// fatal_screen.cpp holds the real one. With this body linked the program dies by abort, so there
// is no plain screen, Io.End is not called and the exit status is not ExitStatus::Fatal. A test
// that looks for any of these has to link that module.
[[gnu::weak]] void FatalError(Korvelin& k, std::string_view message) { Missing("FatalError"); }
[[gnu::weak]] void HelpKey(Korvelin& k) { Missing("HelpKey"); }
[[gnu::weak]] void HaltKey(Korvelin& k) { Missing("HaltKey"); }
[[gnu::weak]] void DrawStatusLabels(Korvelin& k) { Missing("DrawStatusLabels"); }
[[gnu::weak]] void ShowInterval(Korvelin& k, float value) { Missing("ShowInterval"); }
[[gnu::weak]] void ShowIntegration(Korvelin& k, int& milliseconds) { Missing("ShowIntegration"); }
[[gnu::weak]] void ShowObject(Korvelin& k, std::string_view text) { Missing("ShowObject"); }
[[gnu::weak]] void ShowCatalog(Korvelin& k, std::string_view text) { Missing("ShowCatalog"); }
[[gnu::weak]] void ShowFilterName(Korvelin& k, std::string_view text) { Missing("ShowFilterName"); }
[[gnu::weak]] void ShowFilter(Korvelin& k, int position) { Missing("ShowFilter"); }
[[gnu::weak]] void ShowFileType(Korvelin& k) { Missing("ShowFileType"); }
[[gnu::weak]] void ShowReading(Korvelin& k, std::string_view countText) { Missing("ShowReading"); }
[[gnu::weak]] void ShowFastModeLine(Korvelin& k, std::string_view timeText, int number, std::string_view countText) { Missing("ShowFastModeLine"); }
[[gnu::weak]] std::string FormatCount(std::int32_t count) { Missing("FormatCount"); }
[[gnu::weak]] std::string IntegrationText(int milliseconds) { Missing("IntegrationText"); }
[[gnu::weak]] void RedrawScreen(Korvelin& k) { Missing("RedrawScreen"); }
[[gnu::weak]] void BuildMonthLengths(Korvelin& k, int year) { Missing("BuildMonthLengths"); }
[[gnu::weak]] void DrawTimeLabels(Korvelin& k) { Missing("DrawTimeLabels"); }
// ReadAnswer calls this on each pass of its key loop while State.TimeWindow is not 0. A test of
// the prompts that links this body must therefore leave TimeWindow at 0, or the first pass that
// does not end on Enter aborts here.
[[gnu::weak]] void UpdateClock(Korvelin& k) { Missing("UpdateClock"); }
[[gnu::weak]] std::string ClockTime(Korvelin& k) { Missing("ClockTime"); }
[[gnu::weak]] std::string SecondsText(double seconds) { Missing("SecondsText"); }
[[gnu::weak]] double ToUTSeconds(Korvelin& k, double seconds) { Missing("ToUTSeconds"); }
[[gnu::weak]] std::string UTDateText(Korvelin& k) { Missing("UTDateText"); }
[[gnu::weak]] std::string WaitKey(Korvelin& k) { Missing("WaitKey"); }
[[gnu::weak]] void SetTimeOptions(Korvelin& k) { Missing("SetTimeOptions"); }
[[gnu::weak]] std::string MakeFileName(std::string_view typed, std::string_view defaultExtension) { Missing("MakeFileName"); }
[[gnu::weak]] void OpenDataFile(Korvelin& k) { Missing("OpenDataFile"); }
[[gnu::weak]] void CloseDataFile(Korvelin& k) { Missing("CloseDataFile"); }
[[gnu::weak]] void WriteRawHeader(Korvelin& k, std::string_view telescope, std::string_view observer, std::string_view conditions) { Missing("WriteRawHeader"); }
[[gnu::weak]] void WriteRawRecord(Korvelin& k, ReadingRecord& record) { Missing("WriteRawRecord"); }
// The const counts in the mangled name as well. A real FileState taking a plain Korvelin& would be
// another function, and calls made through the const declaration would still end here.
[[gnu::weak]] int FileState(const Korvelin& k) { Missing("FileState"); }
[[gnu::weak]] int FileType(const Korvelin& k) { Missing("FileType"); }
[[gnu::weak]] int HeaderPending(const Korvelin& k) { Missing("HeaderPending"); }
[[gnu::weak]] void WriteFastRecord(Korvelin& k, const FastPoint& point) { Missing("WriteFastRecord"); }
[[gnu::weak]] void WriteFastHeader(Korvelin& k) { Missing("WriteFastHeader"); }
[[gnu::weak]] void SyncFastFile(Korvelin& k) { Missing("SyncFastFile"); }
[[gnu::weak]] std::string_view FileErrorMessage(int code) { Missing("FileErrorMessage"); }
[[gnu::weak]] void ReportFileError(Korvelin& k, int code, int attempt) { Missing("ReportFileError"); }
[[gnu::weak]] void OpenOList(Korvelin& k) { Missing("OpenOList"); }
[[gnu::weak]] void RequireOList(Korvelin& k) { Missing("RequireOList"); }
[[gnu::weak]] bool AtEndOfOList(Korvelin& k) { Missing("AtEndOfOList"); }
// The entry is returned by value, so OListEntry must be a complete type at this point even though
// none is ever built. A forward declaration would do for a reference, as with Korvelin& k, but not
// here.
[[gnu::weak]] OListEntry ReadOListEntry(Korvelin& k) { Missing("ReadOListEntry"); }
[[gnu::weak]] void CloseOList(Korvelin& k) { Missing("CloseOList"); }
[[gnu::weak]] void InitBoard(Korvelin& k) { Missing("InitBoard"); }
[[gnu::weak]] void HomeFilters(Korvelin& k) { Missing("HomeFilters"); }
[[gnu::weak]] void MoveFilter(Korvelin& k, int target) { Missing("MoveFilter"); }
[[gnu::weak]] void StepFilter(Korvelin& k, int direction, int positions) { Missing("StepFilter"); }
[[gnu::weak]] void CalibrateStepDelay(Korvelin& k) { Missing("CalibrateStepDelay"); }
[[gnu::weak]] void SetIntegration(Korvelin& k, float seconds) { Missing("SetIntegration"); }
[[gnu::weak]] void SetScale(Korvelin& k, float scale) { Missing("SetScale"); }
[[gnu::weak]] bool CountGate(Korvelin& k, double& count) { Missing("CountGate"); }
[[gnu::weak]] void TakeIntegration(Korvelin& k) { Missing("TakeIntegration"); }
[[gnu::weak]] void ReadOnce(Korvelin& k, double& result) { Missing("ReadOnce"); }
[[gnu::weak]] std::uint8_t ReadSwitches(Korvelin& k) { Missing("ReadSwitches"); }
[[gnu::weak]] void Delay(Korvelin& k, float seconds) { Missing("Delay"); }
[[gnu::weak]] void WCLEAR(Korvelin& k) { Missing("WCLEAR"); }
[[gnu::weak]] int WOPEN(Korvelin& k, int left, int top, int right, int bottom, int& background, int& foreground, std::string_view title) { Missing("WOPEN"); }
[[gnu::weak]] void WFRAME(Korvelin& k, int left, int top, int right, int bottom, int background) { Missing("WFRAME"); }
// ReadAnswer gets here only after it has read a key and found it is not Enter. With Enter as the
// first key the loop ends before any echo, so a prompt test that answers with Enter alone can pass
// with this body linked, while one that types a letter first aborts.
[[gnu::weak]] void WLOCATE(Korvelin& k, int window, int columnOffset, int rowOffset) { Missing("WLOCATE"); }
// This is the first display call in MESSAGE, ASKLINE and ASKDEFAULT, so it is the name reported
// when those run without the display module. MESSAGE has already raised Windows.Messages by then.
[[gnu::weak]] void WNEWLINE(Korvelin& k, int window) { Missing("WNEWLINE"); }
[[gnu::weak]] void WPRINT(Korvelin& k, int window, std::string_view text) { Missing("WPRINT"); }
// MESSAGE and both prompts write their text through this function and not through WPRINT, so a
// test of them needs the real WPRINTHI but can leave WPRINT as a placeholder.
[[gnu::weak]] void WPRINTHI(Korvelin& k, int window, std::string_view text) { Missing("WPRINTHI"); }
[[gnu::weak]] void WSCROLL(Korvelin& k, int left, int top, int right, int bottom, int lines, int attribute) { Missing("WSCROLL"); }
// message_line.cpp defines this function and the two ASK functions below without the weak
// attribute. Once its object is linked, these three bodies are dropped, and ReadAnswer's needs
// (WLOCATE, UpdateClock) come in with it.
[[gnu::weak]] void MESSAGE(Korvelin& k, std::string_view text) { Missing("MESSAGE"); }
[[gnu::weak]] std::string ASKLINE(Korvelin& k, std::string_view prompt) { Missing("ASKLINE"); }
[[gnu::weak]] std::string ASKDEFAULT(Korvelin& k, std::string_view prompt, std::string_view defaultAnswer) { Missing("ASKDEFAULT"); }
[[gnu::weak]] void MENUBUILD(Korvelin& k) { Missing("MENUBUILD"); }
[[gnu::weak]] void FILTERNAMES(Korvelin& k) { Missing("FILTERNAMES"); }
[[gnu::weak]] void MENUSTATE(Korvelin& k) { Missing("MENUSTATE"); }
[[gnu::weak]] void MENURUN(Korvelin& k, int& menu, int& item) { Missing("MENURUN"); }
[[gnu::weak]] int ALTHELD(Korvelin& k) { Missing("ALTHELD"); }
[[gnu::weak]] int BARCLICK(Korvelin& k) { Missing("BARCLICK"); }
// The array comes back by value, so a caller would get its own four ints. The four numeric
// arguments are doubles, and a real definition has to keep them so: with int parameters it would
// be an overload beside this one.
[[gnu::weak]] std::array<int, 4> MOUSEX(Korvelin& k, double function, double second, double third, double fourth) { Missing("MOUSEX"); }
[[gnu::weak]] std::string FILTERLETTERS(Korvelin& k, int position) { Missing("FILTERLETTERS"); }
[[gnu::weak]] int FILTERFIND(Korvelin& k, std::string_view text) { Missing("FILTERFIND"); }
// A new placeholder follows the same pattern: inside namespace korvelin, since the namespace is
// part of the symbol, with the signature copied exactly from the header that declares it.
[[gnu::weak]] void MenuBeep(Korvelin& k) { Missing("MenuBeep"); }
}  // namespace korvelin
