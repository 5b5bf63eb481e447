// Language files built from source text in a scratch folder, for the language tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"
#include "texts/language_source.h"

namespace tess {

// Parses the source and writes the store at path. The ASSERT returns only from this helper, and
// the error text is built only when the assertion fails, so errors.front() is never read from an
// empty list.
inline void WriteLanguageFile(const std::string& path, const std::string& source) {
  LanguageSource parsed = ParseLanguageSource(source);
  ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
  WriteLanguageStore(parsed, path);
}

// Covers what the tests rely on: a trailing space in qsError, "~" inside values, a key written in
// capitals, a key given twice, a "[~]" value, empty S and @ address keys, and a '#' line and blank
// lines inside a raw record.
inline const char* const kFrenchSource =
    "# test texts\n"
    "[Strings]\n"
    "qsYes=Oui\n"
    "qsNo=Non\n"
    "qsOk=OK\n"
    "qsCancel=Annuler\n"
    "qsAbort=Abandonner\n"
    "qsError=Erreur \n"
    "qsSendError=Erreur d'envoi :~%s\n"
    "QSTWOLINES=un~deux\n"
    "qsTodo=[~]\n"
    "qsTwice=premier\n"
    "qsTwice=second\n"
    "[Url]\n"
    "G=https://example.org/\n"
    "F=https://example.org/faq.html\n"
    "S=\n"
    "@=\n"
    "[AdsText]\n"
    "Envoyé avec Tessaline\n"
    "# kept: no comments here\n"
    "~G\n"
    "\n"
    "\n"
    "[AdsHtml]\n"
    "<p><a href=\"~g\">Tessaline</a></p>\n"
    "[MainForm]\n"
    "MainForm=Tessaline (fr)\n"
    "SendBut=Envoyer\n"
    "hint_SendBut=Lancer l'envoi\n";

}  // namespace tess
