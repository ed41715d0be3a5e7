#include "ui/pages/draft_keeper.h"

#include "database/sqlite.h"
#include "ui/action_guard.h"
#include "ui/pages/my_snippets_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int debounce_ms = 500;

} // namespace

DraftKeeper::DraftKeeper(MySnippetsPage* page) : QObject(page), page(page), timer(new QTimer(this))
{
    draft_bar = new QFrame;
    draft_bar->setObjectName(QStringLiteral("draft_bar"));
    draft_bar->setFrameShape(QFrame::StyledPanel);
    auto* bar_layout = new QHBoxLayout(draft_bar);
    bar_layout->addWidget(new QLabel(QStringLiteral("Unsaved snippet from the last session")));
    bar_layout->addStretch();
    btn_restore = new QPushButton(QStringLiteral("Restore"));
    btn_discard_draft = new QPushButton(QStringLiteral("Discard"));
    bar_layout->addWidget(btn_restore);
    bar_layout->addWidget(btn_discard_draft);
    page->right_layout->insertWidget(1, draft_bar); // below the header, above the form

    timer->setSingleShot(true);
    timer->setInterval(debounce_ms);
    connect(timer, &QTimer::timeout, this, guarded(this, &DraftKeeper::keep_now));
    const auto edited = [this] { timer->start(); };
    connect(page->title_input, &QLineEdit::textChanged, this, edited);
    connect(page->lang_input, &QLineEdit::textChanged, this, edited);
    connect(page->code_editor->document(), &QTextDocument::contentsChanged, this, edited);
    connect(page->desc_input->document(), &QTextDocument::contentsChanged, this, edited);
    connect(btn_restore, &QPushButton::clicked, this, guarded(this, &DraftKeeper::restore));
    connect(btn_discard_draft, &QPushButton::clicked, this, guarded(this, &DraftKeeper::discard));

    try {
        offering = SnippetDraftStore::stored().has_value();
    } catch (const DatabaseError&) {
        // An unreadable draft is not worth a question at start-up; the next start offers it.
    }
    draft_bar->setVisible(offering);
}

void DraftKeeper::keep_now()
{
    timer->stop();
    if (offering)
        return;
    try {
        if (page->has_unsaved_edits()) {
            store.keep(current_draft());
            kept = true;
        } else if (kept) {
            store.forget();
            kept = false;
        }
    } catch (const DatabaseError&) {
        // A safety net must not get in the way of typing; the next edit tries again.
    }
}

void DraftKeeper::forget()
{
    timer->stop();
    if (!kept)
        return;
    try {
        store.forget();
        kept = false;
    } catch (const DatabaseError&) {
        // Left behind, the draft is offered at the next start, where it can be discarded.
    }
}

void DraftKeeper::restore()
{
    if (!page->resolve_unsaved_edits())
        return;
    std::optional<SnippetDraft> draft;
    std::optional<UserSnippet> snippet;
    if (!page->with_database([&] {
            draft = SnippetDraftStore::stored();
            if (draft)
                snippet = SnippetDraftStore::snippet_of(*draft);
        }))
        return;
    end_offer();
    if (!draft) // discarded by another running copy meanwhile
        return;
    if (snippet) {
        show_fields({snippet->title.value_or(QString()), snippet->language.value_or(QString()),
                     snippet->code.value_or(QString()), snippet->description.value_or(QString())});
        page->form.loaded(*snippet, page->shown_fields());
    } else {
        page->form.clear(); // a snippet gone since comes back as a new one
    }
    show_fields(draft->fields);
    page->select_current_row();
    // The draft is this program's now, so saving the form deletes it.
    try {
        store.keep(current_draft());
        kept = true;
    } catch (const DatabaseError&) {
    }
}

void DraftKeeper::discard()
{
    if (!page->with_database([] { SnippetDraftStore::discard(); }))
        return;
    end_offer();
}

void DraftKeeper::end_offer()
{
    offering = false;
    draft_bar->hide();
    timer->start(); // what was typed meanwhile is kept from now on
}

SnippetDraft DraftKeeper::current_draft() const
{
    return {page->form.id(), page->form.created_at(), page->shown_fields()};
}

void DraftKeeper::show_fields(const SnippetFields& fields)
{
    page->title_input->setText(fields.title);
    page->lang_input->setText(fields.language);
    page->code_editor->setPlainText(fields.code);
    page->desc_input->setPlainText(fields.description);
}
