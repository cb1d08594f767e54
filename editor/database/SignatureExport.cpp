/*
 * Writes two kinds of text file into the database folder: the data signature as C arrays, and
 * lists that map names to ids. Both commands first need the database edit lock, then build each
 * text in memory and pass it to WriteWhole, which replaces the file and reports a failure.
 */
#include "editor/database/SignatureExport.h"

#include <fstream>
#include <iterator>
#include <map>

#include "annex/AnnexLists.h"
#include "annex/AnnexSettings.h"
#include "annex/DatabaseSignature.h"
#include "annex/FileReplace.h"
#include "editor/database/DatabaseEditLock.h"
#include "common/GameErrors.h"

namespace {

constexpr std::size_t kKeyColumn = 64;

bool WriteWhole(const std::string& path, const std::string& text)
{
    std::string why;
    if (ReplaceFileContents(path, text.data(), text.size(), &why))
        return true;
    ReportNonfatalError("Cannot write " + path);
    return false;
}

std::string ModelAndName(const std::string& model, const std::string& name)
{
    return model.empty() ? name : model + " " + name;
}

// Key -> id in key order; the first entry of a key (the lowest id) keeps it.
template <class T, class KeyOf>
std::string IdListText(const AnnexList<T>* list, KeyOf keyOf)
{
    std::map<std::string, std::uint16_t> byKey;
    if (list)
        list->ForEach([&](const T& rec) { byKey.emplace(keyOf(rec), rec.id); });
    std::string text;
    // The map yields its keys in byte order, so capitals come before small letters. A key of 10
    // characters gets 54 blanks, which puts its id at column 65.
    for (const auto& [key, id] : byKey) {
        text += key;
        if (key.size() < kKeyColumn)
            text.append(kKeyColumn - key.size(), ' ');
        text += std::to_string(id);
        text += '\n';
    }
    // The zero byte counts in the string's size, so it is written to the file as its last byte.
    text += '\0';
    return text;
}

}  // namespace

std::string EmbeddedSignatureText(const std::string& signatureBytes)
{
    std::string arrays[4];
    std::size_t counts[4] = {};
    for (int a = 0; a < 4; ++a)
        arrays[a] = "UCHAR array" + std::to_string(a + 1) + "[] = {";
    // Bytes are dealt out in turn: of six bytes, arrays 1 and 2 get two each (bytes 0, 4 and 1, 5)
    // and arrays 3 and 4 get one each.
    for (std::size_t k = 0; k < signatureBytes.size(); ++k) {
        const std::size_t a = k % 4;
        if (counts[a] > 0)
            arrays[a] += ',';
        // Without the cast a byte such as 0xFF would print as -1 where char is signed.
        arrays[a] += std::to_string(static_cast<unsigned char>(signatureBytes[k]));
        ++counts[a];
    }
    std::string text = "#ifndef Include_EmbeddedSignature_H\n#define Include_EmbeddedSignature_H\n\n"
                       "#define SIGNATURE_EMBEDDED TRUE\n\n";
    for (int a = 0; a < 4; ++a) {
        text += arrays[a];
        text += "};\nUINT32   array" + std::to_string(a + 1) + "Count = " + std::to_string(counts[a]) + ";\n\n";
        text += '\n';
    }
    text += "#endif // not defined Include_EmbeddedSignature_H\n\n";
    text += '\0';
    return text;
}

bool CreateEmbeddedSignature()
{
    const std::string folder = AnnexDir();
    if (!RequireDatabaseEditLock(folder))
        return false;
    // A fresh check: the program's remembered verification may predate the files on disk.
    DatabaseSignature signature(folder);
    if (!signature.Verify()) {
        ReportNonfatalError(kSignatureInvalidText);
        return false;
    }
    std::ifstream in(signature.PathOf(DatabaseSignature::kFileName), std::ios::binary);
    const std::string bytes = in ? std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}
                                 : std::string{};
    // A file that could not be opened arrives here as an empty string, so it gets the same message
    // as a failed read.
    if (in.bad() || bytes.empty()) {
        ReportNonfatalError(kSignatureInvalidText);
        return false;
    }
    return WriteWhole(folder + kEmbeddedSignatureFile, EmbeddedSignatureText(bytes));
}

bool DumpIdLists()
{
    const std::string folder = AnnexDir();
    if (!RequireDatabaseEditLock(folder))
        return false;
    const auto named = [](const auto& rec) { return ModelAndName(rec.modelNumber, rec.name); };
    // The texts must stand in the order of kIdListFiles, because the loop below pairs them by
    // index.
    const std::string texts[] = {
        IdListText(FacilityAnnex, [](const AnnexFacility& f) { return f.name; }),
        IdListText(PlaneAnnex, named),
        IdListText(ShipAnnex, named),
        IdListText(SubAnnex, named),
        IdListText(WeaponAnnex, named),
    };
    bool ok = true;
    // The write comes before "&& ok", so one failed file does not keep the later ones from being
    // written.
    for (std::size_t i = 0; i < std::size(kIdListFiles); ++i)
        ok = WriteWhole(folder + kIdListFiles[i], texts[i]) && ok;
    return ok;
}
