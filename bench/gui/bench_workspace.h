// The documents' workspace of a benchmark's text windows: an MDI area with option objects, schemes and
// file profiles of its own (options in the temporary folder, nothing loaded).
#pragma once
#include "app/documents/document_creation.h"
#include "app/documents/html_child_form.h"
#include "settings/auto_options.h"
#include "settings/file_profiles.h"
#include "settings/manual_options.h"
#include "settings/syntax_collection.h"
#include <QMdiArea>
#include <filesystem>

struct TBenchWorkspace {
    QMdiArea area;
    TManualOptions options{std::filesystem::temp_directory_path().string() + "/"};
    TAutoOptions autoOptions;
    TSyntaxCollection schemes;
    TFileProfileCollection profiles;
    TDocumentWorkspace workspace{area, options, autoOptions, schemes, profiles};
    THTMLChildForm* window = nullptr;

    ~TBenchWorkspace()
    {
        if (window)
            window->SetState(dsModified, false);
    }
};
