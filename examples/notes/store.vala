namespace Notes {
    public errordomain StoreError {
        NOT_FOUND,
        READ_ONLY
    }

    public interface Store : Object {
        public abstract Note? find (string title) throws StoreError;
        public abstract void save (Note note) throws StoreError;
    }

    public class MemoryStore : Object, Store {
        private HashTable<string, Note> notes = new HashTable<string, Note> (str_hash, str_equal);

        public Note? find (string title) throws StoreError {
            var note = notes.lookup (title);
            if (note == null) {
                throw new StoreError.NOT_FOUND ("no note named %s", title);
            }
            return note;
        }

        public void save (Note note) throws StoreError {
            notes.insert (note.title, note);
        }
    }
}

int main (string[] args) {
    var store = new Notes.MemoryStore ();
    var note = new Notes.Note ("groceries");
    note.tag ("home");
    try {
        store.save (note);
        print ("%s\n", store.find ("groceries").title);
    } catch (Notes.StoreError e) {
        warning ("%s", e.message);
    }
    return 0;
}
