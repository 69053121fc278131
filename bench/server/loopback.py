"""Connections to the service on loopback, for the load scripts beside this file."""
import socket


def connect_nonblocking(port):
    """A socket on its way to 127.0.0.1:PORT, not waiting for the connection to complete."""
    s = socket.socket()
    s.setblocking(False)
    try:
        s.connect(("127.0.0.1", port))
    except BlockingIOError:
        pass
    return s
