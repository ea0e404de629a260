// The options dialog's "Register filetypes": the question, the registration of the ticked profiles and
// the box that lists what was registered and what was not.
#pragma once
#include "file_type_registration.h"
#include <string>
#include <vector>

class TFileProfile;

// The box's text: the registered lines, then every failure with its reason.
std::string RegistrationReportText(const TRegistrationReport& report);

// Asks "Register selected filetypes?"; on Yes registers the ticked profiles in the list's order, their icons
// from libraryDir's "syntax/", and shows the report. Returns the report (empty when not asked to register).
TRegistrationReport RegisterTickedFileTypes(const std::vector<const TFileProfile*>& ticked, const std::string& libraryDir,
                                            const TRegistrationPlaces& places = TRegistrationPlaces::Current());
