#pragma once

#include "views/snippet_draft.h"

#include <QObject>

class MySnippetsPage;
class QFrame;
class QPushButton;
class QTimer;

// Keeps the My Snippets form in the database while the user types, half a second after the
// last edit, so a program that ends without a chance to ask (killed, a power cut) loses
// nothing; the draft goes once the form is saved, discarded or typed back to what it was. A
// draft left by an earlier run is offered in a bar above the form, Restore or Discard, and is
// kept untouched until the user chooses. A draft that cannot be written (the database locked,
// read-only or full) is skipped without a word and tried again at the next edit.
class DraftKeeper : public QObject {
public:
    // Puts the bar into the page's form pane and offers a stored draft, if there is one.
    explicit DraftKeeper(MySnippetsPage* page);

    // Writes the form as the draft now, or forgets the draft when nothing is unsaved.
    void keep_now();
    // Forgets this program's draft: the window closes after its question was answered.
    void forget();

    QFrame* draft_bar;
    QPushButton* btn_restore;
    QPushButton* btn_discard_draft;

private:
    void restore();
    void discard();
    void end_offer();
    SnippetDraft current_draft() const;
    void show_fields(const SnippetFields& fields);

    MySnippetsPage* page;
    SnippetDraftStore store;
    QTimer* timer;
    bool offering = false; // the bar is up: the stored draft is not this program's to replace
    bool kept = false;     // this program may have a draft stored
};
