// The gallery's "View result" where no program shows web pages: the user is
// told so, with the page's address.
#include "album/tools/tests/ShelfToolsJourney.h"
#include "platform/afx/PropertySheet.h"

#include <string>
#include <vector>

namespace {

// Only the number is used: it is the menu command that opens the export wizard.
constexpr UINT kGalleryCommand = 32809;
// This is the control on the wizard's last page that opens the exported gallery.
constexpr UINT kViewResult = 1109;

using shelftools::ShelfToolsJourney;

TEST_F(ShelfToolsJourney, ShelfJourneyGalleryViewResultWithNoProgramSaysSo)
{
    Start({"a.jpg"});
    // The export goes into a "site/" folder inside the journey's folder, and the expected message
    // at the end is built from this same string.
    const std::string site = m_journey.Folder() + "site/";
    journey::NoOpener opener(m_journey);
    // The handler is registered before the menu command below opens the wizard, so it drives the
    // sheet as soon as it appears.
    m_journey.OnDialog("Export all the photos", [&](journey::DialogDriver& d) {
        auto* sheet = dynamic_cast<CPropertySheet*>(d.Dialog());
        ASSERT_NE(sheet, nullptr);
        // The folder field sits on the sheet's active first page, so a second driver is built on
        // that page rather than on the sheet.
        journey::DialogDriver(m_journey, sheet->GetActivePage()).Type(1004, site);
        // Three Next clicks move the wizard from its first page to its last.
        for (int page = 1; page <= 3; ++page)
            d.Click(ID_WIZNEXT);
        // Finish is enabled only once the export has run to its end, so View result is not tried
        // on an unfinished gallery.
        ASSERT_TRUE(m_journey.WaitUntil([&] { return ::IsWindowEnabled(d.Item(ID_WIZFINISH)) != FALSE; },
                                        "the export's end"));
        journey::DialogDriver last(m_journey, sheet->GetActivePage());
        ASSERT_TRUE(::IsWindowEnabled(last.Item(kViewResult))) << "the gallery is there to look at";
        // The answer is set up before the click because the message box comes up while the click
        // is being handled.
        m_journey.OnMessage(IDOK, "web page");
        last.Click(kViewResult);
        // The wizard is not finished until the message has been recorded.
        m_journey.WaitUntil([&] { return !m_journey.Messages().empty(); }, "the word on View result");
        d.Click(ID_WIZFINISH);
    });
    ASSERT_TRUE(m_journey.Menu(kGalleryCommand));
    m_journey.ExpectAllAnswered();
    EXPECT_EQ(m_journey.MessageTexts(),
              std::vector<std::string>{"No program to show the web page was found:\n" + site + "Web/index.htm"});
}

} // namespace
