/*
 * Builds the error text shown when a picture cannot be opened, either from a reason the caller
 * supplies or from the codec's own diagnosis of the file.
 */
#include "editor/shell/OpenFailure.h"

#include "editor/shell/UITextTable.h"
#include "platform/codec/QLImageCodec.h"

std::string OpenFailureText(const std::string& path, const std::string& reason)
{
    return std::string(theUITextTable.GetText(5)) + " \"" + path + "\":\n" + reason;
}

std::string OpenFailureText(const char* path)
{
    int error = 0;
    const int failure = CQLImageCodec::GetLoadFailure(path, &error);
    // An unknown type and an over-large picture get their own table texts; every other failure
    // goes through the two-argument form.
    if (failure == QL_LOAD_UNKNOWN_TYPE)
        return theUITextTable.GetText(19);
    if (failure == QL_LOAD_TOO_BIG)
        return std::string(theUITextTable.GetText(245)) + ":\n" + path;
    return OpenFailureText(path, CQLImageCodec::LoadFailureText(failure, error));
}
