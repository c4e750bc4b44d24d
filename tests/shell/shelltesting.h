/*
 * FakeProgram wires one fake of each platform service, plus a real settings service whose file
 * lives in a temporary directory, into a single Services value that the windows under test take.
 * Sessions made by newSession share the same scripted messages and directory. The ini and entry
 * helpers re-read the settings file from disk, so they show only what has been saved so far.
 */
#pragma once
// What the shell's window tests share: program-wide services made of fakes and a settings file in a
// fresh directory.

#include "platform/inidocument.h"
#include "platform/services.h"
#include "platform/session.h"
#include "platform/settings.h"
#include "support/fakeservices.h"
#include "support/scriptedmessages.h"

#include <memory>
#include <optional>
#include <QFile>
#include <QTemporaryDir>

namespace nm::shelltest {

struct FakeProgram {
    // The settings path comes from dir, which works only because dir is declared before settings
    // and so is constructed first.
    FakeProgram() : settings(dir.filePath(QStringLiteral("timesheet.INI"))) {
        services.messages = &messages;
        services.settings = &settings;
        services.help = &help;
        services.browser = &browser;
        services.tray = &tray;
    }
    std::unique_ptr<platform::Session> newSession() {
        return std::make_unique<platform::Session>(messages, dir.path());
    }
    platform::IniDocument ini() const {
        QFile f(settings.filePath());
        // A settings file that does not exist yet, or cannot be opened, is parsed as empty, so
        // every entry then reads as absent.
        return platform::IniDocument::parse(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }
    std::optional<QString> entry(const char* section, const char* key) const {
        return ini().value(QString::fromLatin1(section), QString::fromLatin1(key));
    }

    QTemporaryDir dir;
    platform::ScriptedMessages messages;
    platform::SettingsService settings;
    platform::FakeHelpViewer help;
    platform::FakeBrowser browser;
    platform::FakeTrayLink tray;
    platform::Services services;
};

} // namespace nm::shelltest
