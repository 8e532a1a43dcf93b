"""The engine's messages and the exception of a failed engine run."""

from typing import Iterable, NamedTuple, Tuple


class Message(NamedTuple):
    """One message the engine sent: its code, its sender and its text."""

    code: int
    sender: str
    description: str

    @property
    def kind(self) -> str:
        """"error", "warning", "output" or "info", by the engine's code."""
        if self.code < 0:
            return "error"
        return {2001: "warning", 3001: "output"}.get(self.code % 1000000, "info")

    def __str__(self) -> str:
        if not self.sender or self.description.startswith(self.sender + ":"):
            return self.description
        return f"{self.sender}: {self.description}"


class MeshingError(RuntimeError):
    """The engine failed: str() says what failed and the engine's reason,
    .messages holds every message of the failed operation."""

    def __init__(self, text: str, messages: Iterable[Tuple[int, str, str]] = ()):
        super().__init__(text)
        self.messages = [Message(*m) for m in messages]
