#!/usr/bin/env python3
# Prints a loopback port nobody holds now, from below the ports Linux hands out for outgoing
# connections (from 32768): tests run side by side, and another test's connection cannot take it
# before the program that is told it binds it.
import random
import socket

while True:
    port = random.randrange(20000, 32768)
    try:
        socket.socket().bind(("127.0.0.1", port))
    except OSError:
        continue
    print(port)
    break
