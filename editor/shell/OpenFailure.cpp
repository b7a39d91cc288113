#include "editor/shell/OpenFailure.h"

#include "editor/shell/UITextTable.h"
#include "platform/codec/QLImageCodec.h"

namespace {

std::string CanNotOpen(const std::string& file, const char* reason)
{
    return std::string(theUITextTable.GetText(5)) + " \"" + file + "\":\n" + reason;
}

}  // namespace

std::string OpenFailureText(const char* path)
{
    int error = 0;
    const int failure = CQLImageCodec::GetLoadFailure(path, &error);
    if (failure == QL_LOAD_UNKNOWN_TYPE)
        return theUITextTable.GetText(19);
    if (failure == QL_LOAD_TOO_BIG)
        return std::string(theUITextTable.GetText(245)) + ":\n" + path;
    return CanNotOpen(path, CQLImageCodec::LoadFailureText(failure, error).c_str());
}
