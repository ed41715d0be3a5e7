-- Shared example schema and sample data for the SQL query snippets.
PRAGMA foreign_keys = ON;

CREATE TABLE users (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    email TEXT NOT NULL UNIQUE,
    age INTEGER,
    city TEXT,
    created_at TIMESTAMP NOT NULL
);

CREATE TABLE products (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    category TEXT NOT NULL,
    price REAL NOT NULL,
    stock INTEGER NOT NULL
);

CREATE TABLE orders (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id),
    status TEXT NOT NULL,
    total REAL NOT NULL,
    created_at TIMESTAMP NOT NULL
);

CREATE TABLE order_items (
    order_id INTEGER NOT NULL REFERENCES orders(id),
    product_id INTEGER NOT NULL REFERENCES products(id),
    quantity INTEGER NOT NULL,
    unit_price REAL NOT NULL,
    PRIMARY KEY (order_id, product_id)
);

INSERT INTO users (id, name, email, age, city, created_at) VALUES
    (1, 'Alice Martin', 'alice@example.com', 34, 'Berlin', '2024-01-05 09:12:00'),
    (2, 'Bruno Silva', 'bruno@example.com', 28, 'Lisbon', '2024-01-18 14:40:00'),
    (3, 'Chen Wei', 'chen@example.com', 41, 'Berlin', '2024-02-02 08:05:00'),
    (4, 'Dana Kowalski', 'dana@example.com', NULL, 'Warsaw', '2024-02-20 17:30:00'),
    (5, 'Emeka Obi', 'emeka@example.com', 23, NULL, '2024-03-11 11:00:00'),
    (6, 'Farah Haddad', 'farah@example.com', 37, 'Lisbon', '2024-03-29 19:45:00');

INSERT INTO products (id, name, category, price, stock) VALUES
    (1, 'Mechanical Keyboard', 'Electronics', 89.90, 25),
    (2, 'USB-C Hub', 'Electronics', 34.50, 60),
    (3, 'Noise-Cancelling Headphones', 'Electronics', 199.00, 8),
    (4, 'Standing Desk', 'Furniture', 349.00, 4),
    (5, 'Ergonomic Chair', 'Furniture', 259.00, 0),
    (6, 'Notebook A5', 'Stationery', 4.25, 300),
    (7, 'Gel Pen Set', 'Stationery', 7.80, 150);

INSERT INTO orders (id, user_id, status, total, created_at) VALUES
    (1, 1, 'delivered', 158.90, '2024-02-01 10:00:00'),
    (2, 1, 'shipped', 211.75, '2024-03-15 16:20:00'),
    (3, 2, 'paid', 349.00, '2024-03-20 12:00:00'),
    (4, 3, 'pending', 17.00, '2024-04-02 09:45:00'),
    (5, 3, 'cancelled', 259.00, '2024-04-05 13:10:00'),
    (6, 6, 'delivered', 34.50, '2024-04-12 18:30:00');

INSERT INTO order_items (order_id, product_id, quantity, unit_price) VALUES
    (1, 1, 1, 89.90),
    (1, 2, 2, 34.50),
    (2, 3, 1, 199.00),
    (2, 6, 3, 4.25),
    (3, 4, 1, 349.00),
    (4, 6, 4, 4.25),
    (5, 5, 1, 259.00),
    (6, 2, 1, 34.50);
