"""The wheel carries the library beside the package when the build puts it
there (tests/python/build-wheel.sh), so it is tagged for this platform."""

from setuptools import setup
from setuptools.dist import Distribution


class WithLibrary(Distribution):
    def has_ext_modules(self) -> bool:
        return True


setup(distclass=WithLibrary)
