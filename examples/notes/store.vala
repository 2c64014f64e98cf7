namespace Notes {
    public errordomain StoreError {
        NOT_FOUND,
        READ_ONLY
    }

    /** Where notes are kept. */
    public interface Store : Object {
        public abstract Note? find (string title) throws StoreError;
        public abstract void save (Note note) throws StoreError;
    }

    /** A store that lives as long as the program. */
    public class MemoryStore : Object, Store {
        private HashTable<string, Note> notes = new HashTable<string, Note> (str_hash, str_equal);

        public bool read_only { get; set; default = false; }

        public Note? find (string title) throws StoreError {
            var note = notes.lookup (title);
            if (note == null) {
                throw new StoreError.NOT_FOUND ("no note named %s", title);
            }
            return note;
        }

        public void save (Note note) throws StoreError {
            if (read_only) {
                throw new StoreError.READ_ONLY ("the store is read-only");
            }
            notes.insert (note.title, note);
        }
    }
}
