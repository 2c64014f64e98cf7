namespace Notes {
    /** An ordered collection of items, kept in the order they were added. */
    public class Shelf<T> : Object {
        private GenericArray<T> items = new GenericArray<T> ();

        public int size {
            get { return (int) items.length; }
        }

        /** Emitted after an item has been put on the shelf. */
        public signal void added (T item);

        public void add (T item) {
            items.add (item);
            added (item);
        }

        public new T get (int index) {
            return items[index];
        }

        public T? first () {
            return items.length > 0 ? items[0] : null;
        }

        public void @foreach (Func<T> func) {
            items.foreach (func);
        }
    }
}
