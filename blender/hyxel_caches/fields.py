"""Which particle fields an import loads: the position always, the others as chosen."""

from bpy.props import BoolProperty, EnumProperty

# The particle fields besides the position, as point attributes; velocity and id by default.
PARTICLE_FIELDS = ("velocity", "id", "force", "vorticity", "normal", "texture", "neighbors",
                   "infobit", "age", "isolation", "viscosity", "density", "pressure", "mass",
                   "temperature")
DEFAULT_FIELDS = {"velocity", "id"}


def properties(update=None):
    extra = {"update": update} if update else {}
    return {
        "fields": EnumProperty(
            name="Fields", options={"ENUM_FLAG"}, default=DEFAULT_FIELDS, **extra,
            items=[(name, name.capitalize(), "Load the %s of every particle" % name)
                   for name in PARTICLE_FIELDS],
            description="The particle fields loaded as point attributes, besides the position"),
        "all_fields": BoolProperty(
            name="Every Field", default=False, **extra,
            description="Load every field and channel of the files"),
    }


def loaded_fields(holder):
    """The names of the particle fields to read, or None for every one."""
    if holder.all_fields:
        return None
    return ["position"] + [name for name in PARTICLE_FIELDS if name in holder.fields]
