#include "editor/ui/ParamSliderDlg.h"

#include "platform/afx/ResourceTables.h"

namespace {

const qlafx::DialogTemplate kTemplates[] = {CParamSliderBase::Template(CParamSliderDlg::kIds)};
const qlafx::ResourceTable kTable{.dialogs = kTemplates};
qlafx::ResourceRegistrar kRegister(kTable);

}  // namespace

// Out of line: the dialog's users link this file, and with it the template.
CParamSliderDlg::CParamSliderDlg(CWnd* parent) : CParamSliderBase(kIds, parent) {}
