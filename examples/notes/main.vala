int main (string[] args) {
    var store = new Notes.MemoryStore ();
    var shelf = new Notes.Shelf<Notes.Note> ();
    shelf.added.connect ((note) => print ("added %s\n", note.title));

    var note = new Notes.Note ("groceries");
    note.tag ("home");
    note.priority = Notes.Priority.HIGH;
    shelf.add (note);

    var first = shelf.get (0);
    print ("%s %s\n", first.priority.to_label (), first.title);

    var timer = new Clock.Timer ();
    var found = new Notes.Search ("home").run (shelf);
    print ("%d found in %g s\n", found.size, timer.elapsed ());

    try {
        store.save (note);
        print ("%s\n", store.find ("groceries").title);
    } catch (Notes.StoreError e) {
        warning ("%s", e.message);
    }
    return 0;
}
