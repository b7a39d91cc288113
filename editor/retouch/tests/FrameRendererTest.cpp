/*
 * Drives FrameRenderer over small synthetic photos and templates and checks chosen pixels of the
 * framed result, then does the same for caption formatting and for every starter template on a
 * corpus photo. Each render goes through Framed, which hands the renderer pointers to its own
 * photo and target and runs Apply once in its constructor, so a test only builds a FrameTemplate
 * and reads pixels back with At. Templates start from Drawn, which gives equal pixel margins and a
 * known canvas colour, and each test switches on one pass (border, rectangles, shadow, logo,
 * signature or image-based picture) to check its geometry. GetCornerOpacity, FindPhotoWindow and
 * ApplyKeyColour are called directly as statics.
 */
#include "FrameTestSupport.h"

#include "editor/retouch/FrameCategory.h"
#include "editor/retouch/FrameRenderer.h"
#include "platform/codec/QLImageCodec.h"

#include <algorithm>
#include <cstring>

using namespace frametest;

namespace {

const CPixel kRed{0, 0, 255, 255};
const CPixel kBlue{255, 0, 0, 255};
// Three distinct low values, so a blend over the canvas, as in the shadow test, can be traced
// channel by channel.
const CPixel kCanvas{10, 20, 30, 255};

// A 20 x 10 or 40 x 30 photo whose pixels tell their place.
CQLImage Photo(int w, int h)
{
    CQLImage image;
    EXPECT_EQ(image.Create(w, h), 0);
    // The first component grows by 5 per column and the second by 7 per row, so pixels stay
    // distinct while x * 5 and y * 7 are below 256 (widths up to 52, heights up to 37); the
    // 200-wide photo of the signature test wraps through the BYTE cast.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.PutPixel(x, y, {static_cast<BYTE>(x * 5), static_cast<BYTE>(y * 7), 200, 255});
    return image;
}

// Every canvas margin is {1, margin}: mode 1 takes the value as pixels, while mode 0 takes a
// percentage, as the FrameLength test shows; every other pass keeps its default.
FrameTemplate Drawn(int margin)
{
    FrameTemplate t;
    t.m_canvas.top = t.m_canvas.left = t.m_canvas.right = t.m_canvas.bottom = {1, margin};
    t.m_canvas.colour = kCanvas;
    return t;
}

// Renders once on construction: the renderer gets pointers to this object's own photo and target,
// so a Framed is used where it was built, and result holds Apply's HRESULT, 0 on success.
struct Framed {
    CQLImage photo;
    CQLImage target;
    FrameRenderer renderer;
    HRESULT result;
    Framed(CQLImage p, const FrameTemplate& t) : photo(std::move(p))
    {
        renderer.SetImages(&photo, &target);
        result = renderer.Apply(&t);
    }
    CPixel At(int x, int y) const { return target.GetPixel2(x, y); }
};

// Compares all four components, alpha included, so a pixel that matches in colour but not in
// opacity counts as different.
bool Same(CPixel a, CPixel b)
{
    return a.b == b.b && a.g == b.g && a.r == b.r && a.a == b.a;
}

TEST(FrameRenderer, ZeroMarginsGiveThePhoto)
{
    // With every margin zero the result must keep the photo's size and every byte, so the default
    // template draws nothing over it.
    Framed run(Photo(20, 10), Drawn(0));
    ASSERT_EQ(run.result, 0);
    ASSERT_EQ(run.target.GetAreaByteSize(), run.photo.GetAreaByteSize());
    EXPECT_EQ(std::memcmp(run.target.GetBuffer(0, 0), run.photo.GetBuffer(0, 0), run.photo.GetAreaByteSize()), 0);
}

TEST(FrameRenderer, CanvasMarginsArePercentagesOfThePhoto)
{
    FrameTemplate t = Drawn(0);
    t.m_canvas.left = t.m_canvas.right = {0, 10}; // of the width: 2
    t.m_canvas.top = t.m_canvas.bottom = {0, 25}; // of the height: 2 (truncated)
    // The 20 x 10 photo gains 2 + 2 columns and 2 + 2 rows, giving 24 x 14 with the photo over
    // columns 2 .. 21 and rows 2 .. 11; column 22 is right margin, and GetResultOffset reports the
    // 2 left columns.
    Framed run(Photo(20, 10), t);
    ASSERT_EQ(run.result, 0);
    UINT w = 0, h = 0;
    run.target.GetSize(&w, &h);
    EXPECT_EQ(w, 24u);
    EXPECT_EQ(h, 14u);
    EXPECT_TRUE(Same(run.At(1, 1), kCanvas));
    EXPECT_TRUE(Same(run.At(2, 2), run.photo.GetPixel2(0, 0)));
    EXPECT_TRUE(Same(run.At(21, 11), run.photo.GetPixel2(19, 9)));
    EXPECT_TRUE(Same(run.At(22, 11), kCanvas));
    EXPECT_EQ(run.renderer.GetResultOffset().x, 2);
}

TEST(FrameRenderer, ANegativeLeftWidthDrawsOverThePhotosEdge)
{
    FrameTemplate t = Drawn(0);
    t.m_border.enabled = 1;
    // With zero canvas margins the band lies over the photo: a left width of -2 turns columns 0
    // and 1 red and leaves column 2 as photo, while the 1-pixel right, top and bottom sides cover
    // column 19 and rows 0 and 9.
    t.m_border.left = {1, -2};
    t.m_border.top = t.m_border.right = t.m_border.bottom = {1, 1};
    t.m_border.colour = kRed;
    Framed run(Photo(20, 10), t);
    ASSERT_EQ(run.result, 0);
    UINT w = 0, h = 0;
    run.target.GetSize(&w, &h);
    EXPECT_EQ(w, 20u) << "the canvas keeps its size";
    EXPECT_TRUE(Same(run.At(0, 5), kRed));
    EXPECT_TRUE(Same(run.At(1, 5), kRed));
    EXPECT_TRUE(Same(run.At(2, 5), run.photo.GetPixel2(2, 5)));
    EXPECT_TRUE(Same(run.At(19, 5), kRed));
    EXPECT_TRUE(Same(run.At(18, 5), run.photo.GetPixel2(18, 5)));
    EXPECT_TRUE(Same(run.At(10, 0), kRed));
    EXPECT_TRUE(Same(run.At(10, 9), kRed));
}

TEST(FrameRenderer, ARectangleOfWidthThreeDrawsThreeOutlines)
{
    FrameTemplate t = Drawn(10);
    FrameRectangle r;
    // Each side of the rectangle sits 2 pixels out from the photo's edge, and a line width of 3
    // spans one pixel on either side of that edge line.
    r.top = r.left = r.right = r.bottom = {1, 2};
    r.lineWidth = 3;
    r.colour = kBlue;
    t.m_rectangles = {r};
    Framed run(Photo(20, 10), t); // photo at (10, 10) .. (30, 20) in 40 x 30
    ASSERT_EQ(run.result, 0);
    // half = 1: the outermost at 10 - 2 - 1 = 7, then 8 and 9.
    for (int x : {7, 8, 9})
        EXPECT_TRUE(Same(run.At(x, 15), kBlue)) << x;
    // Column 6 is just past the outermost line; column 10 is the photo's first column, so it shows
    // photo pixel (0, 5).
    EXPECT_TRUE(Same(run.At(6, 15), kCanvas));
    EXPECT_TRUE(Same(run.At(10, 15), run.photo.GetPixel2(0, 5)));
    // The right edge line is column 29 + 2 = 31, so 30 .. 32 are blue and 33 is canvas; below, row
    // 19 + 2 = 21 gives blue rows 20 .. 22 and canvas at 23.
    for (int x : {30, 31, 32})
        EXPECT_TRUE(Same(run.At(x, 15), kBlue)) << x;
    EXPECT_TRUE(Same(run.At(33, 15), kCanvas));
    EXPECT_TRUE(Same(run.At(20, 7), kBlue));
    EXPECT_TRUE(Same(run.At(20, 22), kBlue));
    EXPECT_TRUE(Same(run.At(20, 23), kCanvas));
}

TEST(FrameRenderer, BorderTypes)
{
    // Each case frames the 20 x 10 photo with a 4-pixel canvas margin filled by a 4-pixel band;
    // colour, secondColour and rightBottomColour are all set and differ, so the expected colour
    // tells which one the type and pattern picked.
    const CPixel second{0, 255, 0, 255};
    struct Case {
        const char* what;
        BYTE type, pattern;
        int x, y;
        CPixel expected;
    } cases[] = {
        // Band of 4 pixels round the photo at (4, 4) .. (24, 14) in 28 x 18.
        {"solid", 0, 0, 1, 1, kRed},
        {"horizontal lines: odd row", 3, 0, 1, 1, kRed},
        {"horizontal lines: even row", 3, 0, 1, 2, second},
        {"vertical lines: even column", 3, 1, 2, 1, second},
        {"dots: even row and column", 3, 2, 2, 2, second},
        {"dots: odd column", 3, 2, 3, 2, kRed},
        {"dense dots: x + y even", 3, 3, 2, 2, second},
        {"dense dots: x + y odd", 3, 3, 3, 2, kRed},
        {"two colours: top left", 2, 0, 0, 0, kRed},
        {"two colours: bottom right", 2, 0, 27, 17, kBlue},
    };
    for (const Case& c : cases) {
        // A fresh template and Framed for every case, so nothing carries over between types.
        FrameTemplate t = Drawn(4);
        t.m_border.enabled = 1;
        t.m_border.type = c.type;
        t.m_border.pattern = c.pattern;
        t.m_border.top = t.m_border.left = t.m_border.right = t.m_border.bottom = {1, 4};
        t.m_border.colour = kRed;
        t.m_border.secondColour = second;
        // rightBottomColour is expected only in type 2, where the bottom-right corner (27, 17)
        // takes it while the top-left corner (0, 0) keeps colour.
        t.m_border.rightBottomColour = kBlue;
        Framed run(Photo(20, 10), t);
        ASSERT_EQ(run.result, 0) << c.what;
        EXPECT_TRUE(Same(run.At(c.x, c.y), c.expected)) << c.what;
    }
}

TEST(FrameRenderer, ShadowFadesRoundItsCorners)
{
    // GetCornerOpacity returns a percentage for a point in rect: blur 0 gives 100, and near an
    // edge it fades over 2 x blur = 10 pixels, so a point 5 pixels in gives 50.
    const RECT r{0, 0, 100, 100};
    EXPECT_EQ(FrameRenderer::GetCornerOpacity(50, 50, 0, r), 100);
    EXPECT_EQ(FrameRenderer::GetCornerOpacity(50, 50, 5, r), 100);   // far from every edge
    EXPECT_EQ(FrameRenderer::GetCornerOpacity(5, 50, 5, r), 50);     // halfway into the fade
    EXPECT_EQ(FrameRenderer::GetCornerOpacity(0, 0, 5, r), 0);       // the corner itself
    EXPECT_EQ(FrameRenderer::GetCornerOpacity(5, 5, 5, r), 29);      // (10 - 7.07) * 10

    // A 10-pixel margin puts the 20 x 10 photo at (10, 10) .. (30, 20), framed by a 2-pixel type-1
    // band whose shadow is moved 3 right and 3 down with blur 1.
    FrameTemplate t = Drawn(10);
    t.m_border.enabled = 1;
    t.m_border.type = 1;
    t.m_border.top = t.m_border.left = t.m_border.right = t.m_border.bottom = {1, 2};
    t.m_border.colour = kRed;
    t.m_border.shadowX = t.m_border.shadowY = {1, 3};
    t.m_border.shadowBlur = {1, 1};
    t.m_border.shadowColour = {0, 0, 0, 200};
    Framed run(Photo(20, 10), t);
    // Pixel (33, 18) lies at least 3 pixels inside every shadow edge, past the 2-pixel fade, so it
    // takes the full alpha 200: each canvas value keeps 55/255 of itself, so 10, 20, 30 truncate
    // to 2, 4, 6.
    ASSERT_EQ(run.result, 0);
    // The band's outer rectangle is (8, 8) .. (32, 22); the shadow (10, 10) .. (36, 26).
    EXPECT_TRUE(Same(run.At(33, 18), {2, 4, 6, 255})) << "200/255 of black over the canvas";
    // Column 36 is the shadow rectangle's exclusive right edge, so it keeps the canvas colour.
    EXPECT_TRUE(Same(run.At(36, 18), kCanvas)) << "outside the shadow";
    // (9, 9) lies in both the band and its shadow, so drawing order decides, and the band comes
    // last.
    EXPECT_TRUE(Same(run.At(9, 9), kRed)) << "the band is drawn over its shadow";
}

TEST(FrameRenderer, KeyWindowMustBeLargerThan64Pixels)
{
    // The key block covers columns 10 .. 8 + side and rows 10 .. 79, that is side - 1 columns and
    // 70 rows; only side 65 yields a box 65 wide, the first width above 64.
    for (int side : {64, 65}) {
        CQLImage picture;
        ASSERT_EQ(picture.Create(100, 100), 0);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                picture.PutPixel(x, y, x >= 10 && x < 10 + side - 1 && y >= 10 && y < 80 ? kBlue : CPixel{200, 200, 200, 255});
        RECT window{};
        // The box grows by one to the left and up: side - 1 key columns give side.
        EXPECT_EQ(FrameRenderer::FindPhotoWindow(picture, kBlue, &window), side == 65) << side;
    }
    // A picture with no key pixel at all yields no window.
    CQLImage grey;
    ASSERT_EQ(grey.Create(100, 100), 0);
    std::memset(grey.GetBuffer(0, 0), 128, grey.GetAreaByteSize());
    RECT window{};
    EXPECT_FALSE(FrameRenderer::FindPhotoWindow(grey, kRed, &window));
}

class ImageBased : public ScratchFolder {
protected:
    // A frame picture of w x h with a key-coloured window inset by 10.
    static CQLImage FramePicture(int w, int h, CPixel key)
    {
        // The window spans columns 10 .. w - 11 and rows 10 .. h - 11, so a 100 x 120 picture has
        // an 80 x 100 key window, surrounded by light grey 230.
        CQLImage p;
        EXPECT_EQ(p.Create(w, h), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p.PutPixel(x, y, x >= 10 && x < w - 10 && y >= 10 && y < h - 10 ? key : CPixel{230, 230, 230, 255});
        return p;
    }
};

TEST_F(ImageBased, ASquarePhotoTakesThePortraitPictureAndShowsThroughTheWindow)
{
    // t is default except for its key colour and is never read from disk; WriteImageBased both
    // saves f.frm and leaves t able to render with those two pictures.
    FrameTemplate t;
    t.m_freeShape.keyColour = kBlue;
    // The landscape picture has no window, so only the portrait one can work.
    CQLImage noWindow;
    ASSERT_EQ(noWindow.Create(120, 90), 0);
    std::memset(noWindow.GetBuffer(0, 0), 200, noWindow.GetAreaByteSize());
    // Pictures are passed landscape first and portrait second; here the landscape is flat grey
    // with no key pixel.
    ASSERT_EQ(t.WriteImageBased(Path("f.frm").c_str(), noWindow, FramePicture(100, 120, kBlue)), 1);

    // The 40 x 40 photo is placed into the portrait picture's window and resampled to fit, so its
    // middle is compared within 4 levels rather than exactly; (1, 1) is frame, grey 230.
    Framed square(Photo(40, 40), t);
    ASSERT_EQ(square.result, 0);
    const POINT off = square.renderer.GetResultOffset();
    const CPixel middle = square.At(off.x + 20, off.y + 20);
    const CPixel photo = square.photo.GetPixel2(20, 20);
    EXPECT_NEAR(middle.r, photo.r, 4);
    EXPECT_NEAR(middle.g, photo.g, 4);
    EXPECT_NEAR(square.At(1, 1).r, 230, 2) << "the frame stays outside the window";

    // A 40 x 30 photo needs the landscape picture, whose missing window makes Apply fail with
    // E_FAIL.
    Framed wide(Photo(40, 30), t);
    EXPECT_EQ(wide.result, E_FAIL);
}

TEST_F(ImageBased, KeyColourBecomesTransparent)
{
    // Only the key-coloured inner window loses its alpha; the grey frame at (2, 2) stays opaque.
    CQLImage picture = FramePicture(30, 30, kBlue);
    FrameRenderer::ApplyKeyColour(picture, kBlue);
    EXPECT_EQ(picture.GetPixel2(15, 15).a, 0);
    EXPECT_EQ(picture.GetPixel2(2, 2).a, 255);
}

TEST(FrameRenderer, AMissingLogoLeavesTheOtherPassesDrawn)
{
    // The logo path cannot be loaded: Apply returns kLogoFailed instead of 0, yet the canvas at
    // (0, 0) is still filled.
    FrameTemplate t = Drawn(3);
    t.m_logo.enabled = 1;
    std::snprintf(t.m_logo.path, sizeof t.m_logo.path, "/nonexistent/logo.png");
    Framed run(Photo(20, 10), t);
    EXPECT_EQ(run.result, FrameRenderer::kLogoFailed);
    EXPECT_TRUE(Same(run.At(0, 0), kCanvas));
}

class Logo : public ScratchFolder {};

TEST_F(Logo, OverlayModes)
{
    // A 10 x 10 logo: white left half, black right half; its mask white on top.
    CQLImage logo, mask;
    ASSERT_EQ(logo.Create(10, 10), 0);
    ASSERT_EQ(mask.Create(10, 10), 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const BYTE v = x < 5 ? 255 : 0;
            logo.PutPixel(x, y, {v, v, v, 255});
            const BYTE m = y < 5 ? 255 : 0;
            mask.PutPixel(x, y, {m, m, m, 255});
        }
    // The logo and its mask are saved as BMP files in the scratch folder because the template
    // refers to them only by path.
    CQLImageCodec codec;
    ASSERT_TRUE(codec.SaveFile(Path("logo.bmp").c_str(), &logo));
    ASSERT_TRUE(codec.SaveFile(Path("mask.bmp").c_str(), &mask));

    struct Case {
        BYTE mode;
        int x, y;
        BYTE expected; // grey of the result
    } cases[] = {
        {0, 1, 1, 255}, // light only: white beats the mid-grey canvas
        {0, 8, 1, 128}, // black does not
        {1, 8, 1, 0},   // dark only
        {1, 1, 1, 128},
        {2, 1, 1, 255}, // mask white on top: logo
        {2, 1, 8, 128}, // mask black below: canvas kept
    };
    for (const Case& c : cases) {
        // Each case uses a default template with just a 20-pixel mid-grey bottom margin and puts
        // the 10 x 10 logo at x 0, y 10, so logo pixel (x, y) lands at target (x, 10 + y).
        FrameTemplate t;
        t.m_canvas.bottom = {1, 20};
        t.m_canvas.colour = {128, 128, 128, 255};
        t.m_logo.enabled = 1;
        t.m_logo.mode = c.mode;
        std::snprintf(t.m_logo.path, sizeof t.m_logo.path, "%s", Path("logo.bmp").c_str());
        std::snprintf(t.m_logo.maskPath, sizeof t.m_logo.maskPath, "%s", Path("mask.bmp").c_str());
        t.m_logo.x = {1, 0};
        t.m_logo.y = {1, 10}; // on the canvas below the 10-pixel-high photo
        t.m_logo.width = {1, 10};
        Framed run(Photo(20, 10), t);
        ASSERT_EQ(run.result, 0) << int(c.mode);
        // Green is read because logo, mask and canvas are all grey, so any one component shows the
        // result.
        EXPECT_EQ(run.At(c.x, 10 + c.y).g, c.expected) << int(c.mode) << " at " << c.x << "," << c.y;
    }
}

TEST(FrameRenderer, FormatCaption)
{
    // f stays owned by the test, and the loop changes exposureTime after SetExif; the expected
    // texts follow each change, so FormatCaption reads the fields at every call.
    ExifFields f{};
    f.hasExif = 1;
    std::snprintf(f.model, sizeof f.model, "Cam");
    std::snprintf(f.dateTime, sizeof f.dateTime, "2015:02:09 10:11:12");
    f.fNumber = 5.6;
    f.isoSpeed = 800;
    FrameRenderer r;
    r.SetExif(&f);
    r.SetUserText("Ann");
    std::string out;
    // %S prints the exposure as a fraction such as 1/250 and %s as seconds with one decimal; '%%',
    // a trailing lone '%' and the unknown %x all print nothing; %T gives dateTime as stored, while
    // %t gives its date part with slashes for colons.
    const struct {
        double exposure;
        const char* text;
        const char* expected;
    } cases[] = {
        {1.0 / 250, "%S", "1/250"}, {2, "%s", "2.0"},        {0, "100%%", "100"},  {0, "end%", "end"},
        {0, "%C %A %I", "Cam F5.6 ISO800"}, {0, "%T|%t", "2015:02:09 10:11:12|2015/02/09"},
        {0, "by %U%x", "by Ann"},
    };
    for (const auto& c : cases) {
        f.exposureTime = c.exposure;
        r.FormatCaption(c.text, out);
        EXPECT_EQ(out, c.expected) << c.text;
    }
    // 40000 does not fit a signed short and wraps in the cast, yet prints as 40000, so the ISO
    // field is read as unsigned 16 bits.
    f.isoSpeed = static_cast<short>(40000);
    r.FormatCaption("%I", out);
    EXPECT_EQ(out, "ISO40000");
    // With hasExif 0 the EXIF code %C prints empty while the literal brackets stay.
    f.hasExif = 0;
    r.FormatCaption("[%C]", out);
    EXPECT_EQ(out, "[]");
    // Output is capped at 255 characters: 400 literal x's come out as 255.
    r.FormatCaption(std::string(400, 'x').c_str(), out);
    EXPECT_EQ(out.size(), 255u);
}

TEST(FrameRenderer, CaptionOfACorpusPhoto)
{
    // Skips when the corpus file is absent or its EXIF cannot be read; the expected text is built
    // from that file's own fields.
    const std::string path = std::string(QUILLO_CORPUS_DIR) + "/exif-samples/jpg/hdr/canon_hdr_NO.jpg";
    ExifInfo exif;
    if (!std::filesystem::exists(path) || !exif.ReadFromFile(path.c_str()))
        GTEST_SKIP() << "no corpus";
    FrameRenderer r;
    r.SetExif(&exif.GetFields());
    std::string out;
    r.FormatCaption("%C %S %A %I %t", out);
    EXPECT_EQ(out, "Canon PowerShot SX60 HS 1/60 F5.6 ISO800 2015/02/09");
}

TEST(FrameRenderer, SignatureIsDrawnInItsColourAtItsAnchor)
{
    // A white canvas 30 rows deep under a 200 x 30 photo, with 'MMMM' 20 pixels high drawn in red
    // at (2, 35).
    FrameTemplate t = Drawn(0);
    t.m_canvas.bottom = {1, 30};
    t.m_canvas.colour = {255, 255, 255, 255};
    t.m_signature.enabled = 1;
    std::snprintf(t.m_signature.text, sizeof t.m_signature.text, "MMMM");
    t.m_signature.height = {1, 20};
    t.m_signature.x = {1, 2};
    t.m_signature.y = {1, 35};
    t.m_signature.colour = {0, 0, 255, 255};
    Framed run(Photo(200, 30), t);
    ASSERT_EQ(run.result, 0);
    // Counts strongly red pixels below the photo: white canvas fails g < 100, so only drawn text
    // can count, and any such pixel left of x 2 or above y 35 is a stray.
    int red = 0, stray = 0;
    UINT w = 0, h = 0;
    run.target.GetSize(&w, &h);
    for (int y = 30; y < static_cast<int>(h); ++y)
        for (int x = 0; x < static_cast<int>(w); ++x) {
            const CPixel p = run.At(x, y);
            if (p.r > 200 && p.g < 100)
                (y >= 35 && x >= 2 ? red : stray)++;
        }
    EXPECT_GT(red, 50);
    EXPECT_EQ(stray, 0);

    // Expanding to nothing draws nothing and succeeds.
    std::snprintf(t.m_signature.text, sizeof t.m_signature.text, "%%C");
    // snprintf turns '%%C' into '%C', the model code; with no EXIF set on this renderer it expands
    // to nothing, and Apply still returns 0.
    Framed empty(Photo(200, 30), t);
    EXPECT_EQ(empty.result, 0);
}

}  // namespace

namespace {

// Every starter template on a real photo, saved for a look.
TEST(StarterFrames, EachFramesACorpusPhoto)
{
    // Skips without the corpus photo; the photo is resampled to 1000 pixels wide with height 1000
    // x h / w, keeping its aspect ratio.
    const std::string photoPath = std::string(QUILLO_CORPUS_DIR) + "/exif-samples/jpg/hdr/canon_hdr_NO.jpg";
    CQLImageCodec codec;
    CQLImage photo, small;
    ExifInfo exif;
    if (!std::filesystem::exists(photoPath) || !codec.LoadFile(photoPath.c_str(), &photo))
        GTEST_SKIP() << "no corpus";
    exif.ReadFromFile(photoPath.c_str());
    UINT w = 0, h = 0;
    photo.GetSize(&w, &h);
    ASSERT_TRUE(codec.Resample(&photo, &small, 1000, static_cast<int>(1000 * h / w), 1));

    // Scan fills the root's child categories from the program folder; templates are gathered
    // across every child, and 9 are expected in all.
    FrameCategory root(std::string(QUILLO_PROGRAM_DIR) + "/");
    root.Scan();
    std::vector<FrameTemplate*> all;
    for (FrameCategory* c : root.m_children)
        all.insert(all.end(), c->m_templates.begin(), c->m_templates.end());
    EXPECT_EQ(all.size(), 9u);
    for (FrameTemplate* t : all) {
        CQLImage framed;
        FrameRenderer renderer;
        renderer.SetExif(&exif.GetFields());
        renderer.SetImages(&small, &framed);
        ASSERT_EQ(renderer.Apply(t), 0) << t->m_info.name;
        // The window of an image-based frame keeps alpha 0; the grab shows it opaque.
        UINT fw = 0, fh = 0;
        framed.GetSize(&fw, &fh);
        // Sets byte 3 of each 4-byte pixel, the alpha, to 255 so the saved PNG shows the whole
        // frame; the buffer is walked as fw x fh contiguous pixels.
        for (UINT i = 0; i < fw * fh; ++i)
            framed.GetBuffer(0, 0)[i * 4 + 3] = 255;
        // Spaces in the template name become dashes in the grab's file name.
        std::string name = t->m_info.name;
        std::replace(name.begin(), name.end(), ' ', '-');
        const std::string grab = std::string(QUILLO_GRAB_DIR) + "/frame-" + name + ".png";
        std::filesystem::create_directories(QUILLO_GRAB_DIR);
        EXPECT_TRUE(codec.SaveFile(grab.c_str(), &framed)) << grab;
    }
}

}  // namespace
