"""snake_case twins of the package's camelCase names.

RobotPy binds WPILib in camelCase up to 2026 and in snake_case from 2027, so
the package answers to both: ``getColor`` and ``get_color``, in every season.
Each twin is made here from its camelCase name, so every name is defined
once; a twin is the very same function unless it has camelCase parameters,
which it then also takes in snake_case (``match_color(color_to_match=c)``).
A named tuple's camelCase fields read under both names, and its constructor
and ``_replace`` take either (``settings._replace(color_rate=r)``).
Constants (``kAddress``) and enumerators (``GainFactor.k3x``) keep their
names, as in every season.
"""

import functools
import inspect
import re
from typing import Any, Callable, Dict, List, MutableMapping, TypeVar

# A word starts at a capital after a small letter or digit, and at the last
# capital of an acronym followed by a small letter: getCIEColor, get_cie_color.
_WORD_START = re.compile(r"(?<=[a-z0-9])(?=[A-Z])|(?<=[A-Z])(?=[A-Z][a-z])")
_CAMEL = re.compile(r"[a-z][a-z0-9]*[A-Z][A-Za-z0-9]*")
_CONSTANT = re.compile(r"k[A-Z0-9]")

T = TypeVar("T")


def snakeCase(name: str) -> str:
    """The snake_case spelling of a camelCase name: toRGB gives to_rgb."""
    return _WORD_START.sub("_", name).lower()


def isCamelCase(name: str) -> bool:
    """True for a public camelCase name that is not a k-constant."""
    return _CAMEL.fullmatch(name) is not None and _CONSTANT.match(name) is None


def twin(value: Any) -> Any:
    """The snake_case twin of a function, static or class method, or field descriptor."""
    if isinstance(value, staticmethod):
        return staticmethod(_twinFunction(value.__func__))
    if isinstance(value, classmethod):
        return classmethod(_twinFunction(value.__func__))
    if inspect.isfunction(value):
        return _twinFunction(value)
    return value  # a property or a named tuple's field: the same descriptor serves


def _renamings(names: Any) -> Dict[str, str]:
    # snake_case keyword -> the camelCase one it stands for.
    return {snakeCase(n): n for n in names if isCamelCase(n)}


def _takingSnakeCase(function: Callable[..., Any], renamed: Dict[str, str]) -> Callable[..., Any]:
    # function, also taking its camelCase keywords in snake_case.
    @functools.wraps(function)
    def taking(*args: Any, **kwargs: Any) -> Any:
        given = {}
        for key, value in kwargs.items():
            name = renamed.get(key, key)
            if name in given:
                raise TypeError("%s() got %s twice, as %s" % (function.__name__, name, key))
            given[name] = value
        return function(*args, **given)

    return taking


def _twinFunction(function: Callable[..., Any]) -> Callable[..., Any]:
    parameters = inspect.signature(function).parameters
    renamed = _renamings(parameters)
    if not renamed:
        return function
    snake = _takingSnakeCase(function, renamed)
    snake.__name__ = snakeCase(function.__name__)
    snake.__qualname__ = function.__qualname__[: -len(function.__name__)] + snake.__name__
    snake.__signature__ = inspect.signature(function).replace(  # type: ignore[attr-defined]
        parameters=[
            p.replace(name=snakeCase(p.name)) if isCamelCase(p.name) else p
            for p in parameters.values()
        ]
    )
    return snake


def withSnakeCase(cls: T) -> T:
    """Class decorator: every public camelCase attribute gets its snake_case
    twin, and a named tuple's constructor and ``_replace`` take its camelCase
    fields in snake_case too."""
    for name, value in list(vars(cls).items()):
        if isCamelCase(name):
            setattr(cls, snakeCase(name), twin(value))
    renamed = _renamings(getattr(cls, "_fields", ()))
    if renamed:
        new = _takingSnakeCase(vars(cls)["__new__"], renamed)
        cls.__new__ = staticmethod(new)  # type: ignore[assignment]
        cls._replace = _takingSnakeCase(vars(cls)["_replace"], renamed)  # type: ignore[attr-defined]
    return cls


def addSnakeCase(namespace: MutableMapping[str, Any], names: List[str]) -> List[str]:
    """Give a module's namespace the snake_case twins of its functions names;
    returns the twins' names, for ``__all__``."""
    added: Dict[str, Any] = {}
    for name in names:
        if isCamelCase(name):
            added[snakeCase(name)] = twin(namespace[name])
    namespace.update(added)
    return sorted(added)
