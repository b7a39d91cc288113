/*
 * Runs a four-page first-start wizard: the user's name, a choice of a new album, an existing one
 * or none, the album's name, folder and starting categories, and a closing page. RunWelcomeWizard
 * gives page 3 pointers to page 2's choice and page 1's name, so the later page reads what the
 * earlier pages hold. Page 3's Next creates the folder, checks that it can be written, makes the
 * chosen category folders, scans the folder into a new project and saves the project list. Any
 * failure keeps the wizard on that page and shows the reason.
 */
#include "album/shell/WelcomeWizard.h"

#include "album/shell/AlbumGlobals.h"
#include "album/shell/AlbumTextTable.h"
#include "album/shell/FileFailure.h"
#include "album/shell/FolderNode.h"
#include "platform/afx/CommDlg.h"
#include "platform/afx/WinApp.h"
#include "platform/win/ShellFolders.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <atomic>
#include <filesystem>
#include <memory>

namespace shelf {

namespace {

// The sheet is the page's parent window; the result is null when the parent is not a property
// sheet.
CPropertySheet* SheetOf(CWnd* page) { return dynamic_cast<CPropertySheet*>(page->GetParent()); }

void SetButtons(CWnd* page, DWORD buttons)
{
    if (CPropertySheet* sheet = SheetOf(page))
        sheet->SetWizardButtons(buttons);
}

// A page comes up: its buttons, and its caption on the wizard's title bar.
void Activated(CPropertyPage* page, DWORD buttons)
{
    SetButtons(page, buttons);
    if (CPropertySheet* sheet = SheetOf(page))
        sheet->SetTitle(page->GetTitle().GetString());
}

std::string ItemText(const CWnd* page, UINT id)
{
    CString text;
    page->GetDlgItemText(static_cast<int>(id), text);
    return text.GetString();
}

// Keeps the name both in the running album and in the profile, which page 1 reads back each time
// it is shown.
void WriteUserName(const std::string& name)
{
    if (theAlbum)
        theAlbum->m_userName = name;
    AfxGetApp()->WriteProfileString("General", "UserName", name.c_str());
}

// Can a file be made in folder? A file of our own unique name is created
// exclusively and removed; nothing of the user's is touched.
bool FolderWritable(const std::string& folder)
{
    static std::atomic<int> serial{0};
    // The folder must end with '/', because the probe name is appended directly; CreateProject
    // makes sure of that. A failed open leaves errno for the caller's message.
    const std::string probe = folder + ".quillo-write-test-" + std::to_string(getpid()) + "-" +
                              std::to_string(serial++) + ".tmp";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// Removes trailing slashes but keeps a lone '/': "/a//" becomes "/a" and "/" stays "/".
std::string WithoutSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Where a first album belongs: the user's pictures folder as the desktop
// names it, else ~/Pictures (never the program folder, which an installed
// suite cannot write and a build tree loses). With a trailing '/'.
std::string PicturesFolder()
{
    const char* home = std::getenv("HOME");
    // HOME counts only when it is an absolute path.
    const std::string homeFolder = home && home[0] == '/' ? WithoutSlash(home) : std::string();
    char path[MAX_PATH] = {};
    std::string pictures = SHGetSpecialFolderPath(nullptr, path, CSIDL_MYPICTURES, FALSE) ? WithoutSlash(path) : "";
    // The home folder itself is what the desktop says when it names none.
    if ((pictures.empty() || pictures == homeFolder) && !homeFolder.empty())
        pictures = homeFolder + "/Pictures";
    // With no pictures folder and no usable HOME, the program folder is returned, or an empty
    // string when there is no album.
    if (pictures.empty())
        return theAlbum ? theAlbum->m_programFolder : std::string();
    return pictures + "/";
}

// Once the folder dialog is up, it preselects the path passed in data (the location field's text),
// if there is one.
int BrowseCallback(HWND hwnd, UINT msg, LPARAM, LPARAM data)
{
    if (msg == BFFM_INITIALIZED && data)
        ::SendMessage(hwnd, BFFM_SETSELECTION, TRUE, data);
    return 0;
}

} // namespace

// ---- page 1: the user's name --------------------------------------------------------

BOOL CWelComPage1::OnInitDialog()
{
    CSkinPropertyPage::OnInitDialog();
    SendDlgItemMessage(kName, EM_LIMITTEXT, kMaxName);
    return TRUE;
}

// The field is refilled from the profile each time the page comes up, and UpdateButtons offers
// Next only while the field is not empty.
BOOL CWelComPage1::OnSetActive()
{
    const CString name = AfxGetApp()->GetProfileString("General", "UserName", "");
    SetDlgItemText(kName, name.GetString());
    Activated(this, 0);
    UpdateButtons();
    return CSkinPropertyPage::OnSetActive();
}

void CWelComPage1::UpdateButtons() { SetButtons(this, ItemText(this, kName).empty() ? 0 : PSWIZB_NEXT); }

BOOL CWelComPage1::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kName && HIWORD(wParam) == EN_CHANGE)
        UpdateButtons();
    return CSkinPropertyPage::OnCommand(wParam, lParam);
}

// An empty name keeps the wizard on this page (-1). Otherwise the name is saved and kept in
// m_name, which page 3 reads.
LRESULT CWelComPage1::OnWizardNext()
{
    m_name = ItemText(this, kName);
    if (m_name.empty())
        return -1;
    WriteUserName(m_name);
    return 0;
}

// ---- page 2: what kind of album -----------------------------------------------------

BOOL CWelComPage2::OnSetActive()
{
    // The radio buttons are set from m_choice, which keeps its value when the user goes Back and
    // Next.
    Activated(this, PSWIZB_BACK | PSWIZB_NEXT);
    CheckDlgButton(kNewFolder, m_choice == kChoiceNew);
    CheckDlgButton(kExisting, m_choice == kChoiceExisting);
    return CSkinPropertyPage::OnSetActive();
}

BOOL CWelComPage2::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case kNewFolder:
        m_choice = kChoiceNew;
        break;
    case kExisting:
        m_choice = kChoiceExisting;
        break;
    case kNoThanks:
        m_choice = kChoiceNone;
        // Leaving the page with this choice ends the wizard.
        if (CPropertySheet* sheet = SheetOf(this))
            sheet->PressButton(PSBTN_NEXT);
        // Handled here, so the base class never sees this command.
        return TRUE;
    default:
        break;
    }
    return CSkinPropertyPage::OnCommand(wParam, lParam);
}

// Any album choice moves on to page 3. The no-album choice sets the buttons to Back and Finish,
// presses Finish and refuses the move to the next page.
LRESULT CWelComPage2::OnWizardNext()
{
    if (m_choice != kChoiceNone)
        return 0;
    if (CPropertySheet* sheet = SheetOf(this)) {
        sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
        sheet->PressButton(PSBTN_FINISH);
    }
    return -1;
}

// ---- page 3: the album's name, place and categories ---------------------------------

const CWelComPage3::Category CWelComPage3::kCategories[8] = {
    {1057, "Architecture", false}, {1060, "Digital processed", false}, {1061, "Events", false},
    {1055, "Landscape", true},     {1062, "Nature", true},             {1063, "Other", false},
    {1056, "Pets", true},          {1054, "Portrait", true},
};

std::string CWelComPage3::FollowName(const std::string& location, const std::string& name)
{
    const std::size_t slash = location.rfind('/');
    std::string result = slash == std::string::npos ? std::string() : location.substr(0, slash + 1);
    for (char c : name)
        result += (c == '"' || c == '*' || c == '/' || c == ':' || c == '?' || c == '\\' || c == '~') ? '_' : c;
    return result;
}

BOOL CWelComPage3::OnInitDialog()
{
    CSkinPropertyPage::OnInitDialog();
    SendDlgItemMessage(kAlbumName, EM_LIMITTEXT, kMaxName);
    for (const Category& c : kCategories)
        CheckDlgButton(c.id, c.checked);
    // The location starts as the pictures folder plus "Photo", and Follow replaces that last part
    // with the album's name.
    const std::string start = PicturesFolder() + "Photo";
    SetDlgItemText(kLocation, start.c_str());
    return TRUE;
}

BOOL CWelComPage3::OnSetActive()
{
    // The category group and its boxes show only for a new album.
    const int show = Choice() == CWelComPage2::kChoiceNew ? SW_SHOW : SW_HIDE;
    if (CWnd* group = GetDlgItem(kGroup))
        group->ShowWindow(show);
    for (const Category& c : kCategories)
        if (CWnd* box = GetDlgItem(c.id))
            box->ShowWindow(show);
    // An empty album name is filled in from page 1's name, and the location follows it.
    if (ItemText(this, kAlbumName).empty() && m_pUserName) {
        const std::string name = *m_pUserName + "'s Photo";
        SetDlgItemText(kAlbumName, name.c_str());
        Follow();
    }
    Activated(this, PSWIZB_BACK | PSWIZB_NEXT);
    return CSkinPropertyPage::OnSetActive();
}

// The location's last part follows the album name only for a new album, and only while m_following
// is zero.
void CWelComPage3::Follow()
{
    if (Choice() != CWelComPage2::kChoiceNew || m_following)
        return;
    ++m_following; // our own change of the location is no edit of the name
    SetDlgItemText(kLocation, FollowName(ItemText(this, kLocation), ItemText(this, kAlbumName)).c_str());
    --m_following;
}

BOOL CWelComPage3::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kAlbumName && HIWORD(wParam) == EN_CHANGE) {
        Follow();
    } else if (LOWORD(wParam) == kBrowse && HIWORD(wParam) == BN_CLICKED) {
        OnBrowse();
        return TRUE;
    }
    return CSkinPropertyPage::OnCommand(wParam, lParam);
}

// The folder chooser opens at the current location. For a new album, the album's name is appended
// to the chosen folder as its last part. Cancelling leaves the location unchanged.
void CWelComPage3::OnBrowse()
{
    const std::string start = ItemText(this, kLocation);
    char display[MAX_PATH] = {};
    BROWSEINFO bi{};
    bi.hwndOwner = m_hWnd;
    bi.pszDisplayName = display;
    bi.lpszTitle = theAlbumTexts.GetText(49);
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN;
    bi.lpfn = BrowseCallback;
    bi.lParam = reinterpret_cast<LPARAM>(start.c_str());
    LPITEMIDLIST chosen = SHBrowseForFolder(&bi);
    if (!chosen)
        return;
    char path[MAX_PATH] = {};
    if (SHGetPathFromIDList(chosen, path)) {
        std::string folder = path;
        if (folder.empty() || folder.back() != '/')
            folder += '/';
        if (Choice() == CWelComPage2::kChoiceNew)
            folder = FollowName(folder, ItemText(this, kAlbumName));
        ++m_following;
        SetDlgItemText(kLocation, folder.c_str());
        --m_following;
    }
    // The item list that SHBrowseForFolder returned is freed whether or not it gave a path.
    ILFree(chosen);
}

bool CWelComPage3::CreateProject(std::string& why)
{
    std::string location = ItemText(this, kLocation);
    if (location.empty()) {
        why = "No folder is given for the album.";
        return false;
    }
    // The trailing '/' is added before the folders are created and before FolderWritable appends
    // its probe name.
    if (location.back() != '/')
        location += '/';
    std::error_code ec;
    std::filesystem::create_directories(location, ec);
    if (ec) {
        why = location + ": " + ec.message() + ".";
        return false;
    }
    // errno is cleared so the message reflects only the probe's own failure.
    errno = 0;
    if (!FolderWritable(location)) {
        why = location + ": " + SystemErrorText(errno) + ".";
        return false;
    }
    auto project = std::make_unique<Project>();
    project->m_root.m_name = location;
    project->m_root.m_label = ItemText(this, kAlbumName);
    project->m_bLoaded = 1;
    // Each checked category becomes a subfolder named after it, but only for a new album.
    if (Choice() == CWelComPage2::kChoiceNew)
        for (const Category& c : kCategories)
            if (IsDlgButtonChecked(c.id))
                std::filesystem::create_directory(location + c.name, ec);
    // The subfolders are scanned before the project joins the album's list, so a failed scan adds
    // nothing.
    if (!theAlbum || !project->m_root.ScanSubfolders(location, 1)) {
        why = location + ": its folders could not be read.";
        return false;
    }
    theAlbum->m_projects.push_back(std::move(project));
    // The count that SaveProjectList returns is written to the profile as the project number.
    const int count = SaveProjectList(theAlbum->m_folderSet, theAlbum->m_projects);
    AfxGetApp()->WriteProfileInt("Project", "Number", count);
    WriteUserName(theAlbum->m_userName);
    return true;
}

LRESULT CWelComPage3::OnWizardNext()
{
    std::string why;
    if (CreateProject(why))
        return 0;
    // The general failure text is shown with the reason under it, and -1 keeps the wizard on page
    // 3.
    MessageBox((std::string(theAlbumTexts.GetText(2)) + "\n\n" + why).c_str());
    return -1;
}

// ---- page 4: done ----------------------------------------------------------------

BOOL CWelComPage4::OnSetActive()
{
    Activated(this, PSWIZB_FINISH);
    return CSkinPropertyPage::OnSetActive();
}

// Returns the sheet's DoModal result. The pages live on this function's stack, so the pointers
// page 3 holds to pages 1 and 2 stay valid for the whole modal run.
int RunWelcomeWizard(CWnd* parent)
{
    CWelComPage1 page1;
    CWelComPage2 page2;
    CWelComPage3 page3;
    CWelComPage4 page4;
    page3.m_pChoice = &page2.m_choice;
    page3.m_pUserName = &page1.m_name;
    CQLSheet sheet;
    sheet.m_pParentWnd = parent;
    sheet.AddPage(&page1);
    sheet.AddPage(&page2);
    sheet.AddPage(&page3);
    sheet.AddPage(&page4);
    sheet.SetWizardMode();
    return sheet.DoModal();
}

} // namespace shelf
