// The file side of a test document: loading only takes the name and what the file is (its time, stamp and
// the sum of its bytes, as a read learns them), saving and closing succeed.
#pragma once
#include "platform/file_identity.h"
#include <string>

template <class Document>
class TStubDocument : public Document {
public:
    using Document::Document;
    bool LoadFromFile(const std::string& fileName) override
    {
        this->SetFileName(fileName);
        TFileIdentity identity;
        SummedIdentity(fileName, identity);
        this->RememberFileIdentity(identity);
        return true;
    }
    bool Save() override { return true; }
    bool SaveAs() override { return true; }
    bool MayClose() override { return true; }
};
