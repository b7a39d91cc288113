// The collage program as its user drives it: started with a photo, a
// template clicked in the list and taken, OK leaves the composed frame for
// the editor.
#include "collage/CollageApp.h"
#include "collage/CollageDlg.h"
#include "collage/CollageTexts.h"
#include "platform/afx/tests/Journey.h"

#include <cstring>

#include <unistd.h>

namespace {

TEST(CollageJourney, TemplateClickedAndTakenThenOkLeavesTheFrameForTheEditor)
{
    const std::string photo = journey::CorpusFile("exif-samples/jpg/gps/DSCN0010.jpg");
    if (photo.empty())
        GTEST_SKIP() << "the corpus is absent";
    journey::Journey j;
    collage::FillCollageTexts();
    j.MakeApp<collage::CollageApp>(collage::ParseCollageArgs({photo}));
    int frameWidth = 0;
    j.OnDialog("", [&](journey::DialogDriver& window) {
        auto* dlg = dynamic_cast<collage::CCollageDlg*>(window.Dialog());
        ASSERT_NE(dlg, nullptr);
        collage::CTemplateListPanel& list = dlg->ListPanel();
        int item = -1;
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (std::strcmp(dlg->TemplateList()[list.GetItemData(i)].name, "Tilted snapshot") == 0)
                item = i;
        ASSERT_GE(item, 0) << "the starter template is listed";
        const RECT cell = list.GetItemRect(item);
        j.Click(list.m_hWnd, {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
        window.Click(collage::IDC_SELECT);
        ASSERT_TRUE(j.WaitUntil([&] { return !dlg->Selecting() && !dlg->Composing(); }, "the composition"));
        EXPECT_TRUE(dlg->Preview().IsWindowVisible());
        frameWidth = dlg->Template().FrameWidth();
        window.Ok();
    });
    EXPECT_FALSE(j.Start({photo}));

    const std::string result = j.Folder() + "tmp/quillo-" + std::to_string(::geteuid()) + "/qlmframe.bmp";
    CQLImage saved;
    ASSERT_EQ(saved.LoadFromFile(result.c_str()), 0) << result;
    UINT w = 0, h = 0;
    saved.GetSize(&w, &h);
    EXPECT_EQ(static_cast<int>(w), frameWidth);
}

}  // namespace
