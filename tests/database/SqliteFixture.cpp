/*
 * Builds test databases by running SQL through an ADO connection, and composes the text of
 * data-link files in two encodings. The two text functions share one header and only return bytes;
 * writing them to a file is left to the caller.
 */
#include "SqliteFixture.h"

#include "platform/AdoConnection.h"
#include "platform/AdoRecordset.h"
#include "platform/Com.h"
#include "platform/DataLink.h"

namespace fixture {

void MakeDatabase(const std::string& path, const std::vector<std::string>& statements)
{
    // The result is kept because CoUninitialize may only balance a call that succeeded.
    const plat::HRESULT init = plat::CoInitializeEx(nullptr, plat::COINIT_APARTMENTTHREADED);
    plat::ComPtr<plat::AdoConnection> c;
    plat::AdoConnection::Create(c);
    // A driver string (unlike "Data Source=") may create the file.
    c->Open("Driver=" + plat::DataLink::QuoteOdbcValue(plat::DataLink::SqliteDriver()) +
                ";Database=" + plat::DataLink::QuoteOdbcValue(path),
            "", "", -1);
    // Statements run in the given order, so a table must be created before it is filled.
    for (const std::string& s : statements) c->Execute(s, nullptr, 128);
    c->Close();
    // The connection object has to be let go before COM is shut down.
    c.Reset();
    if (plat::SUCCEEDED(init)) plat::CoUninitialize();
}

namespace {
const char* const kHeader[] = {"[oledb]", "; Everything after this line is an OLE DB initstring"};
}

std::string Utf16Udl(const std::string& connectionString)
{
    std::string text;
    for (const char* line : kHeader) text += std::string(line) + "\r\n";
    text += connectionString + "\r\n";
    std::string bytes = "\xFF\xFE";
    // Each ASCII character becomes its own byte followed by a zero, low byte first: 'A' turns into
    // 41 00.
    for (char ch : text) {  // the fixtures use ASCII text only
        bytes += ch;
        bytes += '\0';
    }
    return bytes;
}

std::string Utf8Udl(const std::string& connectionString)
{
    std::string text;
    for (const char* line : kHeader) text += std::string(line) + "\n";
    return text + connectionString + "\n";
}

}  // namespace fixture
