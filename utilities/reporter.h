#pragma once

#include <QString>

// How long operations and pipelines talk to the user. In window mode the main window
// registers an implementation with a window-modal progress dialog and message boxes; the
// headless default writes to the debug and warning output and never creates a widget.
class Reporter
{
public:
    virtual ~Reporter();

    // A window-modal progress dialog, with a "Cancel" button only when cancelable (a run
    // that cannot be stopped shows none); updates let events through.
    virtual void beginProgress(const QString &label, int maximum, bool cancelable) = 0;
    virtual void setProgress(int value) = 0;
    virtual void setProgressLabel(const QString &label) = 0;
    virtual bool progressCanceled() const = 0;
    virtual void endProgress() = 0;

    virtual void warningBox(const QString &title, const QString &text) = 0;
    virtual void informationBox(const QString &title, const QString &text) = 0;
    // The shared error dialog: a heading line and a box of detail text.
    virtual void errorBox(const QString &title, const QString &heading, const QString &detail) = 0;
    virtual void statusMessage(const QString &text, int timeoutMs = 0) = 0;

    static Reporter *instance();
    // Registers the window's reporter; null restores the headless one. Not owned.
    static void setInstance(Reporter *reporter);
};

class HeadlessReporter : public Reporter
{
public:
    void beginProgress(const QString &, int, bool) override { }
    void setProgress(int) override { }
    void setProgressLabel(const QString &) override { }
    bool progressCanceled() const override { return false; }
    void endProgress() override { }
    void warningBox(const QString &title, const QString &text) override;
    void informationBox(const QString &title, const QString &text) override;
    void errorBox(const QString &title, const QString &heading, const QString &detail) override;
    void statusMessage(const QString &text, int timeoutMs = 0) override;
};
