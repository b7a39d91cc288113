// Search Photo as its user meets it: opened from the album's menu, criteria
// picked in its grid, hits arriving while the window goes on answering, and
// a long search stopped.
#include "album/shell/FolderPane.h"
#include "album/tools/SearchDlg.h"
#include "album/tools/SearchThread.h"
#include "album/tools/tests/PrintTestPhotos.h"
#include "album/tools/tests/ShelfToolsJourney.h"
#include "platform/afx/QtBridge.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;
using namespace shelf;
using shelftools::ShelfToolsJourney;

namespace {

constexpr UINT kSearchCommand = 32802;

std::string TextOf(HWND window)
{
    char text[1024] = {};
    ::GetWindowText(window, text, sizeof text);
    return text;
}

// A click the test does not wait on: the search goes on behind it.
void Press(HWND window, POINT at)
{
    QWidget* w = qlafx::WidgetOf(window);
    ASSERT_NE(w, nullptr);
    const QPointF local(at.x, at.y), global(w->mapToGlobal(QPoint(at.x, at.y)));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

void PressButton(CWnd& dialog, UINT id)
{
    HWND button = dialog.GetDlgItem(id)->m_hWnd;
    RECT r{};
    ::GetClientRect(button, &r);
    Press(button, {r.right / 2, r.bottom / 2});
}

class ShelfSearchJourney : public ShelfToolsJourney {
protected:
    // The album's Search Photo window, opened from its menu; null when it
    // did not show.
    CSearchDlg* OpenSearch()
    {
        EXPECT_TRUE(m_journey.Menu(kSearchCommand));
        CSearchDlg* dialog = m_frame->SearchDialog();
        const bool shown = dialog && m_journey.FindTopLevel("Search Photo") == dialog->m_hWnd;
        return shown ? dialog : nullptr;
    }
    // The group of the tree clicked, then the row of the grid, then its
    // value chosen (a list's index) or typed.
    void Pick(CSearchDlg& dialog, const char* group, const char* row, const std::string& value)
    {
        HTREEITEM item = dialog.m_tree.GetChildItem(dialog.m_tree.GetRootItem());
        while (item && dialog.m_tree.GetItemText(item) != group)
            item = dialog.m_tree.GetNextSiblingItem(item);
        ASSERT_NE(item, nullptr) << group;
        RECT r{};
        ASSERT_TRUE(dialog.m_tree.GetItemRect(item, &r, TRUE));
        m_journey.Click(dialog.m_tree.m_hWnd, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        const auto& rows = dialog.m_grid.m_params;
        const auto at = std::find_if(rows.begin(), rows.end(), [&](const EffectParam* p) { return p->name == row; });
        ASSERT_NE(at, rows.end()) << row << " is not in " << group;
        const CRect cell = dialog.m_grid.RowRect(static_cast<int>(at - rows.begin()));
        CRect client;
        dialog.m_grid.GetClientRect(&client);
        ASSERT_LE(cell.bottom, client.bottom) << row << " is out of sight";
        m_journey.Click(dialog.m_grid.m_hWnd, {cell.right - 20, cell.CenterPoint().y});
        journey::DialogDriver grid(m_journey, &dialog.m_grid);
        if ((*at)->kind == 2) {
            grid.Choose(13, std::stoi(value));
        } else if (value.empty()) {
            ::SetFocus(grid.Item(CParamGridCtrl::kEditId));
            ::SendMessage(grid.Item(CParamGridCtrl::kEditId), EM_SETSEL, 0, -1);
            m_journey.Key(Qt::Key_Delete);
        } else {
            grid.Type(CParamGridCtrl::kEditId, value);
        }
    }
    static std::vector<std::string> Hits(CSearchDlg& dialog)
    {
        std::vector<std::string> names;
        for (int i = 0; i < dialog.m_list.GetItemCount(); ++i)
            names.emplace_back(dialog.m_list.GetItem(i).text);
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Each criterion finds the photos it describes, and only those.
TEST_F(ShelfSearchJourney, ShelfJourneySearchFindsThePhotosOfEachCriterion)
{
    printtest::WritePhoto(Album() + "beach.jpg", 120, 80, printtest::Colour(235, 235, 225));
    printtest::WritePhoto(Album() + "tower.jpg", 80, 120, printtest::Colour(150, 150, 150));
    printtest::WritePhoto(Album() + "night.jpg", 120, 80, printtest::Colour(15, 15, 30));
    exiftest::JpegWithExif(Album() + "cam.jpg", {exiftest::Text(272, "Model X"), exiftest::Rational(33434, 1, 125)});
    exiftest::SavePhoto(Album() + "logo.png");
    Open("beach.jpg", 5);
    ASSERT_NE(OpenSearch(), nullptr) << "the window is shown";
    CSearchDlg& dialog = *m_frame->SearchDialog();

    struct Choice {
        const char* group;
        const char* row;
        std::string value, reset;
    };
    const struct {
        std::vector<Choice> choices;
        std::vector<std::string> found;
    } cases[] = {
        {{{"General", "File name keywords", "beach", ""}}, {"beach.jpg"}},
        {{{"General", "File format", "1", "0"}}, {"beach.jpg", "cam.jpg", "night.jpg", "tower.jpg"}},
        {{{"General", "File format", "5", "0"}}, {"logo.png"}},
        {{{"Image Shape", "Aspect setting", "1", "0"}}, {"tower.jpg"}},
        {{{"Histograms and statistics", "Image tone", "1", "0"}}, {"night.jpg"}},
        {{{"Advance", "If photo has no EXIF", "1", "0"}, {"Advance", "Keywords", "model", ""}}, {"cam.jpg"}},
        {{{"Advance", "Keywords", "Canon", ""}}, {"beach.jpg", "logo.png", "night.jpg", "tower.jpg"}},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.choices[0].row) + " " + c.choices[0].value;
        for (const Choice& choice : c.choices)
            Pick(dialog, choice.group, choice.row, choice.value);
        m_journey.Click(dialog.GetDlgItem(IDOK)->m_hWnd);
        EXPECT_EQ(Hits(dialog), c.found) << what;
        EXPECT_EQ(TextOf(dialog.GetDlgItem(IDOK)->m_hWnd), "Start Search") << what;
        for (const Choice& choice : c.choices)
            Pick(dialog, choice.group, choice.row, choice.reset);
    }
    EXPECT_TRUE(m_journey.Messages().empty()) << MessageText(0);
    m_journey.Click(dialog.GetDlgItem(IDCANCEL)->m_hWnd);
    EXPECT_FALSE(dialog.IsWindowVisible());
}

// A date the search cannot take is refused with the dates it can; the hits
// of the last search stay on show, as the refusal says.
TEST_F(ShelfSearchJourney, ShelfJourneySearchDatePastItsRangeSaysTheRange)
{
    exiftest::JpegWithExif(Album() + "cam.jpg", {exiftest::Text(306, "2021:05:06 07:08:09")});
    Open("cam.jpg", 1);
    ASSERT_NE(OpenSearch(), nullptr) << "the window is shown";
    CSearchDlg& dialog = *m_frame->SearchDialog();
    Pick(dialog, "General", "Time range", "3");
    Pick(dialog, "General", "From (At) mm/dd/yyyy", "01/01/2021");
    Pick(dialog, "General", "To mm/dd/yyyy", "12/31/2021");
    m_journey.Click(dialog.GetDlgItem(IDOK)->m_hWnd);
    ASSERT_TRUE(m_journey.WaitUntil([&] { return TextOf(dialog.GetDlgItem(IDOK)->m_hWnd) == "Start Search"; },
                                    "the search's end"));
    ASSERT_EQ(Hits(dialog), std::vector<std::string>{"cam.jpg"});

    const struct {
        const char* from;
        const char* to;
        const char* refusal;
    } cases[] = {
        {"01/01/2210", "12/31/2210", "Bad time format in \"From\""},
        {"01/01/2021", "06/30/2300", "Bad time format in \"To\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        const std::size_t before = m_journey.Messages().size();
        Pick(dialog, "General", "From (At) mm/dd/yyyy", c.from);
        Pick(dialog, "General", "To mm/dd/yyyy", c.to);
        m_journey.OnMessage(IDOK, c.refusal);
        m_journey.Click(dialog.GetDlgItem(IDOK)->m_hWnd);
        m_journey.ExpectAllAnswered();
        EXPECT_FALSE(dialog.IsSearching());
        EXPECT_EQ(MessageText(before), std::string(c.refusal) +
                                           "\nA date is mm/dd/yyyy, from 01/01/1601 to 12/31/2200.\n"
                                           "The search did not start: the photos listed are those of the last search.");
        EXPECT_EQ(Hits(dialog), std::vector<std::string>{"cam.jpg"});
    }
    m_journey.Click(dialog.GetDlgItem(IDCANCEL)->m_hWnd);
}

// A scanned photo dated 1900 is found by a search of 1900, not by its file's
// date, and filed on the Timeline under its month; a photo whose date
// cannot be read is filed under a readable entry.
TEST_F(ShelfSearchJourney, ShelfJourneyAPhotoOf1900IsFoundAndFiledUnderItsMonth)
{
    for (const auto& [name, date] : {std::pair{"scan.jpg", "1900:05:06 07:08:09"},
                                      std::pair{"cam.jpg", "2021:05:06 07:08:09"},
                                      std::pair{"blank.jpg", "0000:00:00 00:00:00"}})
        exiftest::JpegWithExif(Album() + name, {exiftest::Text(306, date)});
    Open("scan.jpg", 3);
    const std::string time = m_journey.ProgramFolder() + "FolderSet/Virtual/Time/";
    ASSERT_TRUE(m_journey.WaitUntil([&] { return fs::exists(time + "Y2021-M05/cam.jpg.qlk"); }, "the photos filed"));
    EXPECT_TRUE(fs::exists(time + "Y1900-M05/scan.jpg.qlk"));
    EXPECT_TRUE(fs::exists(time + "Y0-M00/blank.jpg.qlk"));
    CFolderPane& pane = m_frame->m_layout.m_folderPane;
    pane.SwitchMode(CMainFrame::kModeTimeline);
    std::vector<std::string> months;
    for (int i = 0; i < pane.m_timeline.GetItemCount(); ++i)
        months.emplace_back(pane.m_timeline.GetItemText(i, 0).GetString());
    EXPECT_EQ(months, (std::vector<std::string>{"Undated", "Y1900-M05", "Y2021-M05"}));
    pane.SwitchMode(CMainFrame::kModeFixedDisk);
    ASSERT_TRUE(m_journey.WaitIdle());

    ASSERT_NE(OpenSearch(), nullptr) << "the window is shown";
    CSearchDlg& dialog = *m_frame->SearchDialog();
    Pick(dialog, "General", "Time range", "3");
    Pick(dialog, "General", "From (At) mm/dd/yyyy", "01/01/1900");
    Pick(dialog, "General", "To mm/dd/yyyy", "12/31/1900");
    m_journey.Click(dialog.GetDlgItem(IDOK)->m_hWnd);
    ASSERT_TRUE(m_journey.WaitUntil([&] { return TextOf(dialog.GetDlgItem(IDOK)->m_hWnd) == "Start Search"; },
                                    "the search's end"));
    EXPECT_TRUE(m_journey.Messages().empty()) << MessageText(0);
    EXPECT_EQ(Hits(dialog), std::vector<std::string>{"scan.jpg"});
    m_journey.Click(dialog.GetDlgItem(IDCANCEL)->m_hWnd);
}

// Over 10,000 photos the window shows the walk and its hits as they come,
// answers clicks meanwhile, and Stop ends the search with what was found so
// far on show.
TEST_F(ShelfSearchJourney, ShelfJourneySearchOfALargeTreeAnswersAndStops)
{
    // Every 200th photo is dark; the rest make the walk decode them for
    // nothing.
    const std::string dark = Album() + "dark.jpg", light = Album() + "light.jpg";
    printtest::WritePhoto(dark, 400, 300, printtest::Colour(10, 10, 20));
    printtest::WritePhoto(light, 400, 300, printtest::Colour(230, 230, 220));
    constexpr int kFolders = 10, kPerFolder = 1000, kDarkEvery = 200;
    for (int f = 0; f < kFolders; ++f) {
        const std::string folder = Album() + "f" + std::to_string(f) + "/";
        fs::create_directories(folder);
        for (int i = 0; i < kPerFolder; ++i) {
            const bool isDark = (f * kPerFolder + i) % kDarkEvery == 0;
            fs::create_hard_link(isDark ? dark : light, folder + (isDark ? "d" : "p") + std::to_string(i) + ".jpg");
        }
    }
    constexpr int kDarkInTree = kFolders * kPerFolder / kDarkEvery + 1;
    Open("dark.jpg", 2 + kFolders); // the folders are listed too
    ASSERT_NE(OpenSearch(), nullptr) << "the window is shown";
    CSearchDlg& dialog = *m_frame->SearchDialog();
    Pick(dialog, "Histograms and statistics", "Image tone", "1");

    PressButton(dialog, IDOK);
    ASSERT_TRUE(dialog.IsSearching());
    EXPECT_EQ(TextOf(dialog.GetDlgItem(IDOK)->m_hWnd), "Stop Search");
    const HWND pathBox = dialog.GetDlgItem(CSearchDlg::kPathBox)->m_hWnd;
    ASSERT_TRUE(m_journey.WaitUntil([&] { return dialog.m_list.GetItemCount() >= 2 && !TextOf(pathBox).empty(); },
                                    "hits and the walk's path on show"));
    EXPECT_EQ(TextOf(pathBox).rfind(m_album, 0), 0u) << TextOf(pathBox);
    // A hit clicked while the search goes on is selected, and "Go to" waits
    // for the end.
    const int last = dialog.m_list.GetItemCount() - 1;
    const RECT r = dialog.m_list.GetItemRect(last);
    Press(dialog.m_list.m_hWnd, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    EXPECT_EQ(dialog.m_list.GetCurSel(), last);
    EXPECT_TRUE(dialog.IsSearching());
    EXPECT_FALSE(dialog.GetDlgItem(CSearchDlg::kGoTo)->IsWindowEnabled());

    // Stop: the program comes to rest long before the walk would end, with
    // the hits so far in the list.
    m_journey.Click(dialog.GetDlgItem(IDOK)->m_hWnd);
    EXPECT_FALSE(dialog.IsSearching());
    EXPECT_FALSE(SearchThread().IsRunning());
    EXPECT_EQ(TextOf(dialog.GetDlgItem(IDOK)->m_hWnd), "Start Search");
    EXPECT_TRUE(dialog.m_grid.IsWindowEnabled());
    const std::vector<std::string> shown = Hits(dialog);
    EXPECT_EQ(static_cast<int>(shown.size()), SearchThread().Search().GetResultCount()) << "every hit so far is shown";
    EXPECT_LT(static_cast<int>(shown.size()), kDarkInTree) << "the search was stopped before its end";
    for (const std::string& name : shown)
        EXPECT_TRUE(name[0] == 'd') << name << " is no dark photo";
    ASSERT_TRUE(m_journey.WaitIdle());
    EXPECT_EQ(Hits(dialog), shown) << "nothing arrives after the stop";
    EXPECT_TRUE(m_journey.Messages().empty()) << MessageText(0);
}

// Search Photo by the keys alone: Tab from the tree into the criteria, a
// file name keyword and a time range typed, Start Search pressed by Space;
// the photos found, a hit chosen by the arrows, its path and "Go to" reached.
TEST_F(ShelfSearchJourney, ShelfJourneySearchByKeysAlone)
{
    for (const auto& [name, date] : {std::pair{"beach.jpg", "2021:05:06 07:08:09"},
                                      std::pair{"beach-old.jpg", "2019:05:06 07:08:09"},
                                      std::pair{"tower.jpg", "2021:05:06 07:08:09"}})
        exiftest::JpegWithExif(Album() + name, {exiftest::Text(306, date)});
    Open("beach.jpg", 3);
    ASSERT_NE(OpenSearch(), nullptr) << "the window is shown";
    CSearchDlg& dialog = *m_frame->SearchDialog();
    const struct {
        const char* row;
        const char* typed; // else the times Down is pressed in its list
        int down;
    } criteria[] = {
        {"File name keywords", "beach", 0},
        {"Time range", nullptr, 3}, // "During"
        {"From (At) mm/dd/yyyy", "01/01/2021", 0},
        {"To mm/dd/yyyy", "12/31/2021", 0},
    };
    for (const auto& c : criteria) {
        ASSERT_TRUE(TabToRow(dialog.m_grid, c.row)) << c.row;
        if (c.typed)
            m_journey.Type(c.typed);
        for (int i = 0; i < c.down; ++i)
            m_journey.Key(Qt::Key_Down);
    }
    ASSERT_TRUE(TabTo(dialog.GetDlgItem(IDOK)->m_hWnd));
    m_journey.Key(Qt::Key_Space);
    ASSERT_TRUE(m_journey.WaitUntil([&] { return TextOf(dialog.GetDlgItem(IDOK)->m_hWnd) == "Start Search"; },
                                    "the search's end"));
    EXPECT_TRUE(m_journey.Messages().empty()) << MessageText(0);
    EXPECT_EQ(Hits(dialog), std::vector<std::string>{"beach.jpg"});

    ASSERT_TRUE(TabTo(dialog.m_list.m_hWnd));
    m_journey.Key(Qt::Key_Right);
    EXPECT_EQ(dialog.m_list.GetCurSel(), 0);
    const HWND path = dialog.GetDlgItem(CSearchDlg::kPathBox)->m_hWnd;
    EXPECT_EQ(TextOf(path), m_album + "beach.jpg");
    m_journey.Key(Qt::Key_Tab);
    EXPECT_EQ(::GetFocus(), dialog.GetDlgItem(CSearchDlg::kGoTo)->m_hWnd);
    m_journey.Key(Qt::Key_Tab);
    EXPECT_EQ(::GetFocus(), path);
    m_journey.Key(Qt::Key_Backtab, Qt::ShiftModifier);
    m_journey.Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(::GetFocus(), dialog.m_list.m_hWnd) << "Shift+Tab walks back";
    m_journey.Key(Qt::Key_Escape);
    EXPECT_FALSE(dialog.IsWindowVisible());
}

} // namespace
