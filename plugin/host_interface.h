#ifndef HYXEL_PLUGIN_HOST_INTERFACE_H
#define HYXEL_PLUGIN_HOST_INTERFACE_H
/*
 * The table of host services handed to the plug-in library's entry at system init, and the
 * class records the library hands back when it registers its plug-ins.
 *
 * Plain C, shared by both sides. Every service group and every class record starts with its
 * own size and version, so a group can grow at its end without breaking an older partner:
 * a caller checks `size` before using a field that a later version added. Host objects are
 * opaque handles; texts cross as zero-terminated byte strings, copied into caller buffers.
 * No function takes varargs and no C++ exception may cross any of these calls.
 */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The interface version this header describes; the library refuses tables below 15000. */
#define HX_INTERFACE_VERSION 15000
#define HX_MINIMUM_INTERFACE_VERSION 15000

/* Whether a record that starts with its own `size` (a service group or a class record) is
 * large enough to hold `field` of `type`: check it before reading a field that a later
 * version of the record added. */
#define HX_RECORD_HOLDS(record, type, field) \
  ((record)->size > 0 &&                     \
   (size_t)(record)->size >= offsetof(type, field) + sizeof(((const type*)(record))->field))

/* Answers of the entry (HxMainFunction). */
#define HX_ENTRY_DONE 1             /* the action was carried out */
#define HX_ENTRY_FAILED 0           /* init: the start routine failed */
#define HX_ENTRY_UNHANDLED (-1)     /* a message that was not handled, or an unknown action */
#define HX_ENTRY_OLD_INTERFACE (-3) /* system init: the table is too old or missing */
#define HX_ENTRY_QUERY_ANSWER 5     /* the fixed answer to the query action */

/* Entry actions, with what the host passes and what each answer means.
 *
 * HX_ACTION_SYSTEM_INIT: sent first, once per load. `first` is the HxHostInterface, `third`
 *   the library's own folder (const char*). DONE, or OLD_INTERFACE when the table is older
 *   than HX_MINIMUM_INTERFACE_VERSION, smaller than this header's, or the folder is null;
 *   then nothing is set up. Later calls are counted and answer DONE without effect.
 * HX_ACTION_INIT: after the resource message; the library registers its plug-ins. DONE when
 *   every registration went through, FAILED when one was refused (the earlier ones stay).
 * HX_ACTION_END: sent last. Counted against system init; the last one releases what system
 *   init set up. DONE.
 * HX_ACTION_QUERY: no pointers. QUERY_ANSWER.
 * HX_ACTION_MESSAGE: a host-wide message; `first` carries the message ID (intptr_t),
 *   `second` its data. DONE when the library handled it, UNHANDLED otherwise and for any
 *   message before system init.
 * Any other action: UNHANDLED. */
#define HX_ACTION_SYSTEM_INIT 1
#define HX_ACTION_INIT 2
#define HX_ACTION_END 3
#define HX_ACTION_QUERY 4
#define HX_ACTION_MESSAGE 6

/* Host-wide messages sent through HX_ACTION_MESSAGE. */
#define HX_MESSAGE_NONE 0
#define HX_MESSAGE_LOAD_RESOURCE 1
#define HX_MESSAGE_STARTED 1000

/* Messages to nodes. */
#define HX_MSG_UPDATE 5
#define HX_MSG_BUTTON 18           /* data: HxButtonMessage */
#define HX_MSG_PARAMETER_EDITED 19 /* data: HxParameterEditedMessage */
#define HX_MSG_SET_PHONG 22
#define HX_MSG_PARAMETERS_CHANGED 31       /* data: none */
#define HX_MSG_RENDER_NOTIFICATION 1001071 /* data: HxRenderNotification */
/* Material previews: the host keeps a small document of its own per preview. */
#define HX_MSG_PREVIEW_BEGIN 1011141       /* data: none */
#define HX_MSG_PREVIEW_ATTACH 1011142      /* data: HxPreviewAttachMessage */
#define HX_MSG_PREVIEW_END 1011144         /* data: none */
#define HX_MSG_PREVIEW_INFO 1011147        /* data: HxPreviewInfoMessage */
#define HX_MSG_PREVIEW_RENDER 1011148      /* data: HxPreviewRenderMessage */
#define HX_MSG_PREVIEW_BUILD_SCENE 1011149 /* data: HxPreviewSceneMessage */

/* Plug-in kinds. */
#define HX_PLUGIN_OBJECT 1
#define HX_PLUGIN_COMMAND 2
#define HX_PLUGIN_OPERATOR 3
#define HX_PLUGIN_MATERIAL 4
#define HX_PLUGIN_SHADER 5
#define HX_PLUGIN_TAG 6

/* Object info flags. */
#define HX_OBJECT_MODIFIER 0x1
#define HX_OBJECT_INPUT 0x2 /* a generator that builds from its children (they are hidden) */
#define HX_OBJECT_GENERATOR 0x4
#define HX_PLUGIN_HIDDEN 0x10000000 /* kept out of the plug-ins menu */

/* Host type numbers of nodes. */
#define HX_TYPE_POLYGON 5100
#define HX_TYPE_LIGHT 5102
#define HX_TYPE_CAMERA 5103
#define HX_TYPE_EMITTER 5109
#define HX_TYPE_NULL 5140
#define HX_TYPE_RENDER_INSTANCE 5126
#define HX_TYPE_SPHERE 5160 /* sphere primitive */
#define HX_TYPE_DISC 5164   /* disc primitive */
#define HX_TYPE_TAG_POINT 5600
#define HX_TYPE_TAG_POLYGON 5604
#define HX_TYPE_POINT_OBJECT 5155 /* abstract: objects with points (polygon objects derive) */
#define HX_TYPE_TAG_PHONG 5612
#define HX_TYPE_TAG_TEXTURE 5616
#define HX_TYPE_TAG_PARTICLE 5630
#define HX_TYPE_TAG_UVW 5671
#define HX_TYPE_TAG_VERTEX_MAP 5682
#define HX_TYPE_MATERIAL 5703
#define HX_TYPE_SHADER_BASE 5707
#define HX_TYPE_TAG_GRAPH 1001149
#define HX_TYPE_PARTICLE_SYSTEM 1001428
#define HX_TYPE_PARTICLE_GROUP 1090001 /* groups of the particle system */

/* Parameters of host nodes. */
#define HX_TEXTURE_TAG_MATERIAL 1010   /* texture tags: link to their material */
#define HX_MATERIAL_COLOR 2100         /* materials: base colour (vector) */
#define HX_MATERIAL_COLOR_SHADER 8000  /* materials: link to the colour shader */
#define HX_MATERIAL_COLOR_TEXTURE 8001 /* materials: image file of the colour channel */
#define HX_TEXTURE_TAG_PROJECTION 1004 /* texture tags: how the material is projected */
#define HX_PROJECTION_UVW 6            /* projection by the object's UVW tag */
#define HX_MATERIAL_TRANSPARENCY 2200  /* materials: transparency (vector) */
#define HX_MATERIAL_REFLECTION 2300    /* materials: reflection (vector) */
#define HX_MATERIAL_ALPHA 2400         /* materials: alpha (real) */
#define HX_MATERIAL_RENDER_INFO 2500   /* materials: render-info flags (integer) */
#define HX_MATERIAL_DISPLACEMENT 2600  /* materials: offset the displacement adds (vector) */
#define HX_MATERIAL_NORMAL 2700        /* materials: normal the normal calculation sets (vector) */
#define HX_PARTICLE_SYSTEM_LIMIT 54    /* particle systems: the most particles they hold */
#define HX_PARTICLE_GROUP_VIEW 1000    /* particle groups: 6 the host draws them, 0 it does not */
#define HX_PHONG_ANGLE_LIMIT 1000      /* phong tags: whether the angle limits smoothing (bool) */
#define HX_PHONG_ANGLE 1001            /* phong tags: the smoothing angle in radians (real) */
#define HX_RENDER_WIDTH 5008           /* render settings: image width (real) */
#define HX_RENDER_HEIGHT 5009          /* render settings: image height (real) */
#define HX_RENDER_ENGINE 5300          /* render settings: plug-in ID of the render engine */
#define HX_RENDER_SETTING_5002 5002    /* render settings: set to 1 by material previews */
#define HX_TYPE_CUBE 5159              /* cube primitive */
#define HX_CUBE_SIZE 1100              /* cube primitive: edge lengths (vector) */
#define HX_CUBE_SEGMENTS_X 1101        /* cube primitive: segments along x (int) */
#define HX_CUBE_SEGMENTS_Y 1102
#define HX_CUBE_SEGMENTS_Z 1103
#define HX_LIGHT_PARAMETER_90000 90000 /* lights: the vector the melt preview sets */

/* Parameters of objects. Position, rotation and scale are reached by these ids through the
 * animation service (component HX_VECTOR_X..Z), as are keys on them. */
#define HX_OBJECT_POSITION 903        /* local position */
#define HX_OBJECT_ROTATION 904        /* own rotation: heading, pitch, bank in radians */
#define HX_OBJECT_SCALE 905           /* own scale */
#define HX_OBJECT_GLOBAL_POSITION 925 /* position in the world */
#define HX_OBJECT_GLOBAL_ROTATION 926 /* rotation in the world */
#define HX_OBJECT_COLOR 880           /* display colour (vector, 0..1) */
#define HX_OBJECT_USE_COLOR 881       /* 0 off, 1 automatic, 2 always */
#define HX_VECTOR_X 1000
#define HX_VECTOR_Y 1001
#define HX_VECTOR_Z 1002

/* Parameters of cameras (HX_TYPE_CAMERA); lengths in host units. */
#define HX_CAMERA_FOCAL_LENGTH 1200      /* real, default 36 */
#define HX_CAMERA_APERTURE_WIDTH 1201    /* real: horizontal film size, default 36 */
#define HX_CAMERA_NEAR_CLIP_ENABLED 1202 /* bool, default off */
#define HX_CAMERA_NEAR_CLIP 1203         /* real, default 0 */
#define HX_CAMERA_FAR_CLIP_ENABLED 1204  /* bool, default off */
#define HX_CAMERA_FAR_CLIP 1205          /* real, default 100000 */
#define HX_OBJECT_GENERATOR_ON 906       /* objects: the generator switch (bool, default on) */
#define HX_INSTANCE_LINK 1001            /* render instances: link to the object they repeat */
#define HX_INSTANCE_RENDER 1002          /* render instances: rendered as real geometry (bool) */
#define HX_SPHERE_RADIUS 1110            /* sphere primitive: radius (real) */
#define HX_SPHERE_SEGMENTS 1111          /* sphere primitive: segments (int) */
#define HX_SPHERE_TYPE 1112              /* sphere primitive: 0 standard (int) */
#define HX_SPHERE_PERFECT 1113           /* sphere primitive: rendered as a perfect sphere (bool) */
#define HX_DISC_INNER_RADIUS 1160        /* disc primitive: inner radius (real) */
#define HX_DISC_OUTER_RADIUS 1161        /* disc primitive: outer radius (real) */
#define HX_DISC_RINGS 1162               /* disc primitive: rings from inside out (real, >= 1) */
#define HX_DISC_SEGMENTS 1163            /* disc primitive: segments around (int) */
#define HX_VIEW_DRAW_MODE 1888           /* views: what the view draws now; 2 the normal pass */

/* Library IDs for find_library. */
#define HX_LIBRARY_PARTICLES 1001428      /* answers const HxParticleService* */
#define HX_LIBRARY_NETWORK_RENDER 1090002 /* answers const HxNetworkRenderService* */

/* Value types of container entries. Integer, real, vector, text and boolean share their
 * numbers with the particle system's channel data types. */
#define HX_VALUE_NONE 0
#define HX_VALUE_INT32 15
#define HX_VALUE_REAL 19
#define HX_VALUE_VECTOR 23
#define HX_VALUE_TEXT 130
#define HX_VALUE_FILENAME 131
#define HX_VALUE_LINK 133
#define HX_VALUE_POINTER 134
#define HX_VALUE_CONTAINER 135
#define HX_VALUE_TIME 136
#define HX_VALUE_INT64 137
#define HX_VALUE_BOOL 400006001
#define HX_VALUE_GRADIENT 1000481

/* Value-type tags of particle channel values: the pointer passed points to an int8_t,
 * int32_t, double or HxVector. */
#define HX_CHANNEL_VALUE_BOOL 400007001
#define HX_CHANNEL_VALUE_INT32 400007002
#define HX_CHANNEL_VALUE_REAL 400007003
#define HX_CHANNEL_VALUE_VECTOR 400007004

/* Dirty flags of nodes. */
#define HX_DIRTY_MATRIX 2
#define HX_DIRTY_DATA 4

/* Draw passes and the answers of a draw call. */
#define HX_DRAW_PASS_OBJECT 0
#define HX_DRAW_PASS_HIGHLIGHT 2
#define HX_DRAW_PASS_HANDLES 3
#define HX_DRAW_ERROR 0
#define HX_DRAW_DRAWN 1
#define HX_DRAW_SKIP 2
#define HX_VIEW_DRAWING_NORMAL 2 /* value of HX_VIEW_DRAW_MODE in the normal pass */

/* Message box style of warnings. */
#define HX_MESSAGE_BOX_WARNING 48

typedef int32_t HxBool;

typedef struct HxVector {
  double x, y, z;
} HxVector;

/* A matrix: offset and three axes; a point p maps to off + x*v1 + y*v2 + z*v3. */
typedef struct HxMatrix {
  HxVector off, v1, v2, v3;
} HxMatrix;

/* Document time as a rational number of seconds. */
typedef struct HxTime {
  int64_t numerator;
  int64_t denominator;
} HxTime;

/* The denominator of times made from seconds (nanoseconds), and of compact particle times. */
#define HX_TIME_TICKS 1000000000

/* A polygon: four point indices; a triangle repeats its third (c == d). */
typedef struct HxPolygon {
  int32_t a, b, c, d;
} HxPolygon;

typedef struct HxGradientKnot {
  HxVector color;
  double brightness;
  double position;
  double bias;
  int32_t index;
} HxGradientKnot;

/* Opaque host handles. */
typedef struct HxNode HxNode; /* objects, tags, materials, shaders, scene hooks, groups */
typedef struct HxDocument HxDocument;
typedef struct HxContainer HxContainer;
typedef struct HxBitmap HxBitmap;
typedef struct HxResource HxResource;
typedef struct HxHierarchyHelp HxHierarchyHelp;
typedef struct HxMaterialRender HxMaterialRender; /* one render, as materials see it */
typedef struct HxRenderObject HxRenderObject;     /* one object of a render */

/* One material sample: where the renderer hit a polygon of a render object, and what the
 * material computes there. The host hands it out zeroed apart from the hit. */
typedef struct HxMaterialSample {
  int32_t size;
  HxRenderObject* render_object;
  int32_t polygon;    /* index of the hit polygon of the render object's geometry */
  int32_t corners[4]; /* its point indices a, b, c, d */
  double weights[4];  /* interpolation weights of the corners at the hit, in that order */
  HxVector position;  /* the hit, world space */
  HxVector normal;
  HxVector color;
  HxVector transparency;
  HxVector reflection;
  double alpha;
  void* transparency_ray; /* the ray a material casts for transparency, or null */
  void* reflection_ray;   /* the ray a material casts for reflection, or null */
} HxMaterialSample;

/* The calculations of a material, as HxMaterialService.calculate names them. */
#define HX_CALC_DISPLACE 1
#define HX_CALC_NORMAL 2
#define HX_CALC_SURFACE 3
#define HX_CALC_TRANSPARENCY 4
#define HX_CALC_ALPHA 5
#define HX_CALC_VOLUMETRIC 6
typedef struct HxTrack HxTrack; /* an animation track of one parameter component */
typedef struct HxCurve HxCurve; /* the keys of a track */
typedef struct HxView HxView;   /* a viewport that records what is drawn */
typedef struct HxGradientRender HxGradientRender; /* a gradient prepared for evaluation */

/* What the host tells an object's draw call about the object. */
typedef struct HxDrawHelp {
  int32_t size;
  HxMatrix global_matrix; /* the object's global matrix */
} HxDrawHelp;

/* The render settings a shader is prepared with. */
typedef struct HxRenderSetup {
  int32_t size;
  HxDocument* document;
  int32_t width, height;
} HxRenderSetup;

/* What the renderer hit: `source` is the object whose geometry was hit, `instance` the
 * render instance (HX_TYPE_RENDER_INSTANCE) that placed it there, or null. */
typedef struct HxRayObject {
  int32_t size;
  HxNode* source;
  HxNode* instance;
} HxRayObject;

typedef struct HxVolumeData {
  int32_t size;
  const HxRayObject* ray_object; /* null outside geometry */
  HxVector point;                /* the hit point, world space */
} HxVolumeData;

/* One shader sample. */
typedef struct HxChannelData {
  int32_t size;
  HxVector uvw;
  double time;
  const HxVolumeData* volume; /* null when the sample comes from outside a render */
} HxChannelData;

/* Message data. */
typedef struct HxButtonMessage {
  int32_t id; /* parameter identifier of the pressed button */
} HxButtonMessage;

typedef struct HxParameterEditedMessage {
  const int32_t* id; /* identifier of the edited parameter */
} HxParameterEditedMessage;

/* Builds the preview scene in `document`; `camera` is the preview view's camera, or null. */
typedef struct HxPreviewSceneMessage {
  int32_t size;
  HxDocument* document;
  HxNode* camera;
} HxPreviewSceneMessage;

/* Puts a copy of the material into the preview `document`; `source` is the document the
 * material lives in. The material sets `handled`. */
typedef struct HxPreviewAttachMessage {
  int32_t size;
  HxDocument* document;
  HxDocument* source;
  HxBool handled;
} HxPreviewAttachMessage;

/* Renders the preview `document` into `bitmap` on `thread`; `result` is -1 until a render
 * result exists (0: rendered). */
typedef struct HxPreviewRenderMessage {
  int32_t size;
  HxDocument* document;
  HxBitmap* bitmap;
  void* thread;
  int32_t result;
} HxPreviewRenderMessage;

/* Four values the material answers about its preview. */
typedef struct HxPreviewInfoMessage {
  int32_t size;
  int32_t values[4];
} HxPreviewInfoMessage;

typedef struct HxRenderNotification {
  HxDocument* document;
  int32_t start; /* set when a render starts, clear when it has ended */
} HxRenderNotification;

/* ---- node graphs ---------------------------------------------------------------------- */

/* A graph tag (HX_TYPE_TAG_GRAPH) holds a node graph: operator nodes (HxNode handles of a
 * registered operator plug-in, or host operators) with input and output ports; an input is
 * fed by at most one output of another node. */
#define HX_PORT_INPUT 1
#define HX_PORT_OUTPUT 2
#define HX_PORT_VISIBLE 1          /* add_port: the port shows on the node */
#define HX_VALUE_PARTICLE 1001395  /* graph port values: a particle of the particle system */
#define HX_TYPE_GRAPH_SINK 1090010 /* host operator recording what reaches its inputs */

/* Errors a node reports from its calculation query; the graph leaves it and every node it
 * feeds uncalculated. */
#define HX_GRAPH_ERROR_NONE 0
#define HX_GRAPH_ERROR_NOT_SET_UP 1
#define HX_GRAPH_ERROR_NO_DATA 6 /* what the node reads is missing */

/* Texts of an operator node (operator_text). */
#define HX_OPERATOR_TEXT 1
#define HX_OPERATOR_DETAILED_TEXT 2
#define HX_OPERATOR_TITLE 3

/* Questions the host asks an operator (operator_query answers 1, 0, or -1 for the host's
 * default, given in brackets). */
#define HX_OPERATOR_QUERY_SETUP_OK 1     /* it can be calculated at all (1) */
#define HX_OPERATOR_QUERY_ITERATOR 2     /* it drives its own calculation table (0) */
#define HX_OPERATOR_QUERY_OUTPUT_MENU 3  /* it offers a menu of output ports (0) */
#define HX_OPERATOR_QUERY_ADD_PORTS 4    /* the user may add ports from its menus (0) */
#define HX_OPERATOR_QUERY_UNCONNECTED 5  /* it is calculated with no output connected (0) */
#define HX_OPERATOR_QUERY_REMOVE_PORTS 6 /* the user may remove its ports (1) */

typedef struct HxGraphPort HxGraphPort; /* a port of an operator node */
typedef struct HxGraphRun HxGraphRun;   /* one execution of a graph: values are per run */
typedef struct HxGraphCalc HxGraphCalc; /* the calculation of one execution */
typedef struct HxCalcTable HxCalcTable; /* nodes calculated together, once per iteration */
typedef struct HxPortList HxPortList;   /* the port ids an operator lists */

/* What a node answers before a calculation; `error` is an HX_GRAPH_ERROR_*. */
typedef struct HxGraphQuery {
  int32_t size;
  int32_t error;
} HxGraphQuery;

/* A port's name and value type (HX_VALUE_VECTOR, _INT32, _REAL, _TEXT, _PARTICLE). */
typedef struct HxPortDescription {
  int32_t size;
  char name[64];
  int32_t value_type;
} HxPortDescription;

/* Releases the value that a shared pointer entry holds, once no container refers to it. */
typedef void (*HxReleaseFunction)(void* address);

/* ---- class records the library registers ---------------------------------------------- */

/* Operations of one node class (objects, tags, materials, shaders, graph operators). The
 * host calls them with the instance that `allocate` made. A null entry means the host's
 * default behaviour. */
typedef struct HxNodeClass {
  int32_t size;
  int32_t version;
  void* class_data; /* passed back to allocate */
  /* Creates one instance; the host owns it and frees it with destroy. Null on failure. */
  void* (*allocate)(void* class_data);
  void (*destroy)(void* instance);
  HxBool (*init)(void* instance, HxNode* node);
  void (*free)(void* instance, HxNode* node);
  HxBool (*message)(void* instance, HxNode* node, int32_t type, void* data);
  /* After the host copied `source` into `destination` (container included). */
  HxBool (*copy_to)(void* instance, void* destination_instance, HxNode* source,
                    HxNode* destination);
  /* 1 enabled, 0 disabled, -1 the host's default. */
  int32_t (*get_enabling)(void* instance, HxNode* node, int32_t id);
  /* Objects. */
  void (*get_dimension)(void* instance, HxNode* op, HxVector* center, HxVector* radius);
  /* Answers the generated object (the host owns it), or null. */
  HxNode* (*get_virtual_objects)(void* instance, HxNode* op, HxHierarchyHelp* help);
  HxBool (*modify_object)(void* instance, HxNode* modifier, HxDocument* document, HxNode* op,
                          const HxMatrix* op_matrix, const HxMatrix* modifier_matrix,
                          double level_of_detail, int32_t flags, void* thread);
  void (*check_dirty)(void* instance, HxNode* op, HxDocument* document);
  /* Materials: the render-info flags (what the renderer must prepare for them). */
  int32_t (*get_render_info)(void* instance, HxNode* material);
  /* Materials: prepared before a render (0 success) and released after it. */
  int32_t (*init_material_render)(void* instance, HxNode* material, HxMaterialRender* render);
  void (*free_material_render)(void* instance, HxNode* material);
  /* Materials: before a sample's calculations; `kind` says which will follow. */
  void (*init_calculation)(void* instance, HxNode* material, HxMaterialSample* sample,
                           int32_t kind);
  /* Materials: one calculation (HX_CALC_*) on the sample. */
  void (*calculate)(void* instance, HxNode* material, int32_t operation, HxMaterialSample* sample);
  /* Materials: the host's further sample call after the volumetric one. */
  HxBool (*calculate_further)(void* instance, HxNode* material, HxMaterialSample* sample);
  /* Objects: draws `op` in `view` for one draw pass; answers HX_DRAW_*. */
  int32_t (*draw)(void* instance, HxNode* op, int32_t pass, HxView* view, const HxDrawHelp* help);
  /* Shaders: prepared before a render (0 success), released after it, sampled between. */
  int32_t (*init_render)(void* instance, HxNode* shader, const HxRenderSetup* setup);
  void (*free_render)(void* instance, HxNode* shader);
  HxVector (*output)(void* instance, HxNode* shader, const HxChannelData* data);
  /* Graph operators. The port ids of one direction, each handed to `list` in its own block
   * of host memory (alloc_memory) holding the int32_t id. */
  void (*get_ports)(void* instance, HxNode* node, int32_t direction, HxPortList* list);
  /* Fills the name and value type of a port; 0 for a port it does not have. */
  HxBool (*describe_port)(void* instance, HxNode* node, int32_t direction, int32_t id,
                          HxPortDescription* description);
  /* When the node is created in a graph; `create_ports` is set when ports may be added. */
  HxBool (*create_node)(void* instance, HxNode* node, HxBool create_ports);
  /* Fills a port menu: menu id -> port id in `port_ids`, menu id -> name in `names`, menu ids
   * from first_id + 1; answers the number of entries. */
  int32_t (*fill_port_menu)(void* instance, HxNode* node, int32_t direction, HxContainer* port_ids,
                            HxContainer* names, int32_t first_id);
  /* HX_OPERATOR_TEXT .. TITLE copied into `buffer`; answers the full length, -1 for the host's
   * default. */
  int32_t (*operator_text)(void* instance, HxNode* node, int32_t which, char* buffer,
                           int32_t capacity);
  /* Before a calculation: 0 (with query->error set) when the node cannot be calculated. */
  HxBool (*query_calculation)(void* instance, HxNode* node, HxGraphQuery* query);
  HxBool (*start_calculation)(void* instance, HxNode* node, HxGraphCalc* calc);
  void (*end_calculation)(void* instance, HxNode* node, HxGraphCalc* calc);
  /* Adds the node to `table` (table_add); without this slot the host adds it. */
  HxBool (*add_to_table)(void* instance, HxNode* node, HxCalcTable* table);
  /* Calculates the value of an output `port`, or with a null port the whole node. */
  HxBool (*calculate_node)(void* instance, HxNode* node, HxGraphPort* port, HxGraphRun* run,
                           HxGraphCalc* calc);
  /* HX_OPERATOR_QUERY_*: 1 yes, 0 no, -1 the host's default. */
  int32_t (*operator_query)(void* instance, HxNode* node, int32_t query);
  /* Shaders: the sub-surface shader the renderer runs for this one, or null for none. */
  HxNode* (*subsurface_shader)(void* instance, HxNode* shader);
} HxNodeClass;

typedef struct HxCommandClass {
  int32_t size;
  int32_t version;
  HxBool (*execute)(void* instance, HxDocument* document);
  int32_t (*get_state)(void* instance, HxDocument* document);
  HxBool (*restore_layout)(void* instance, void* data);
  void (*destroy)(void* instance);
} HxCommandClass;

typedef struct HxPluginRegistration {
  int32_t size;
  int32_t kind; /* HX_PLUGIN_* */
  int32_t id;
  const char* name;
  int32_t info;
  const char* description; /* description resource name, or null */
  const char* help;        /* commands: help text */
  HxBitmap* icon;          /* the host takes it; may be null */
  int32_t disk_level;
  /* Graph operators. */
  int32_t operator_class;
  int32_t operator_group;
  int32_t owner;
  /* Objects, operators, materials, shaders, tags. */
  const HxNodeClass* node_class;
  /* Commands: the class and the one instance, which the host owns from then on (it frees
   * it at once when it refuses the registration). */
  const HxCommandClass* command_class;
  void* command_instance;
} HxPluginRegistration;

/* ---- services ------------------------------------------------------------------------- */

typedef struct HxRegistrationService {
  int32_t size;
  int32_t version;
  HxBool (*register_plugin)(const HxPluginRegistration* registration);
  /* Resources of the library's folder; null when the folder has none or is unreadable. */
  HxResource* (*load_resource)(const char* folder);
  void (*free_resource)(HxResource* resource);
  /* Copies string `id` into `buffer` (cut to capacity - 1); answers its full length, 0 when
   * missing. */
  int32_t (*resource_string)(HxResource* resource, int32_t id, char* buffer, int32_t capacity);
  HxBitmap* (*alloc_bitmap)(void);
  /* 0 when the image loaded. */
  int32_t (*load_bitmap)(HxBitmap* bitmap, const char* path);
  void (*free_bitmap)(HxBitmap* bitmap);
  /* A default name text of the host by code (1003: material category prefix). */
  int32_t (*default_name)(int32_t code, char* buffer, int32_t capacity);
  /* A function library of the host by ID, or null when missing or smaller than
   * `minimum_size`. */
  const void* (*find_library)(int32_t id, int32_t minimum_size);
  /* Host allocator: zero-filled blocks the host may free, and any size on the way. */
  void* (*alloc_memory)(size_t bytes);
  void (*free_memory)(void* block);
  /* 0 the application, 8 to 10 render servers and clients. */
  int32_t (*version_type)(void);
} HxRegistrationService;

typedef struct HxConsoleService {
  int32_t size;
  int32_t version;
  void (*print_line)(const char* text);
  void (*message_box)(const char* text, int32_t style);
} HxConsoleService;

typedef struct HxContainerService {
  int32_t size;
  int32_t version;
  HxContainer* (*alloc)(void);
  void (*free)(HxContainer* container);
  void (*copy)(HxContainer* destination, const HxContainer* source);
  int32_t (*value_type)(const HxContainer* container, int32_t id); /* HX_VALUE_* */
  void (*remove)(HxContainer* container, int32_t id);
  int32_t (*get_int32)(const HxContainer* container, int32_t id, int32_t fallback);
  void (*set_int32)(HxContainer* container, int32_t id, int32_t value);
  int64_t (*get_int64)(const HxContainer* container, int32_t id, int64_t fallback);
  void (*set_int64)(HxContainer* container, int32_t id, int64_t value);
  double (*get_real)(const HxContainer* container, int32_t id, double fallback);
  void (*set_real)(HxContainer* container, int32_t id, double value);
  HxBool (*get_bool)(const HxContainer* container, int32_t id, HxBool fallback);
  void (*set_bool)(HxContainer* container, int32_t id, HxBool value);
  HxVector (*get_vector)(const HxContainer* container, int32_t id, HxVector fallback);
  void (*set_vector)(HxContainer* container, int32_t id, HxVector value);
  HxTime (*get_time)(const HxContainer* container, int32_t id, HxTime fallback);
  void (*set_time)(HxContainer* container, int32_t id, HxTime value);
  /* Texts and file names: copied into `buffer` (cut to capacity - 1); answers the full
   * length, 0 for missing entries. */
  int32_t (*get_text)(const HxContainer* container, int32_t id, char* buffer, int32_t capacity);
  void (*set_text)(HxContainer* container, int32_t id, const char* text);
  void (*set_filename)(HxContainer* container, int32_t id, const char* path);
  /* Links to nodes; a link to a freed node reads as null. */
  HxNode* (*get_link)(const HxContainer* container, int32_t id);
  void (*set_link)(HxContainer* container, int32_t id, HxNode* node);
  /* Pointers. With a release function the entry holds shared ownership: copies of the
   * container share it, and `release` runs once when the last entry referring to it goes. */
  void* (*get_pointer)(const HxContainer* container, int32_t id);
  void (*set_pointer)(HxContainer* container, int32_t id, void* address, HxReleaseFunction release);
  /* Gradients: answers the knot count and copies up to `capacity` knots. */
  int32_t (*get_gradient)(const HxContainer* container, int32_t id, HxGradientKnot* knots,
                          int32_t capacity);
  void (*set_gradient)(HxContainer* container, int32_t id, const HxGradientKnot* knots,
                       int32_t count);
  /* A nested container, created empty when missing (or null when `create` is 0); it lives
   * as long as its entry. */
  HxContainer* (*get_container)(HxContainer* container, int32_t id, HxBool create);
} HxContainerService;

typedef struct HxNodeService {
  int32_t size;
  int32_t version;
  /* Allocates a node of a host or plug-in type (objects, tags, materials, shaders); null
   * for unknown types. The caller owns it until it is inserted. */
  HxNode* (*alloc)(int32_t type);
  /* Removes the node from wherever it is inserted and frees it with its children. */
  void (*free)(HxNode* node);
  /* A copy of the node: container (sharing pointer entries), points, tags, children. */
  HxNode* (*copy)(HxNode* node);
  int32_t (*type)(const HxNode* node);
  /* The plug-in instance of a plug-in node, or null. */
  void* (*plugin_instance)(HxNode* node);
  int32_t (*get_name)(const HxNode* node, char* buffer, int32_t capacity);
  void (*set_name)(HxNode* node, const char* name);
  HxContainer* (*container)(HxNode* node);
  HxDocument* (*document)(HxNode* node);
  HxBool (*send_message)(HxNode* node, int32_t type, void* data);
  void (*set_dirty)(HxNode* node, int32_t flags);
  HxBool (*is_dirty)(const HxNode* node, int32_t flags);
  /* Object hierarchy; null where there is none. */
  HxNode* (*up)(HxNode* node);
  HxNode* (*down)(HxNode* node);
  HxNode* (*next)(HxNode* node);
  HxNode* (*pred)(HxNode* node);
  /* Inserts `node` (removed first from where it was) below `parent` after `pred`; a null
   * `pred` puts it first. */
  void (*insert_under)(HxNode* node, HxNode* parent, HxNode* pred);
  void (*remove)(HxNode* node); /* takes it out; the caller owns it again */
  /* Matrices and position of objects. */
  HxMatrix (*get_local_matrix)(const HxNode* op);
  void (*set_local_matrix)(HxNode* op, HxMatrix matrix);
  HxMatrix (*get_global_matrix)(const HxNode* op);
  void (*set_global_matrix)(HxNode* op, HxMatrix matrix);
  HxVector (*get_position)(const HxNode* op);
  void (*set_position)(HxNode* op, HxVector position);
  /* Tags of an object, in order. */
  HxNode* (*first_tag)(HxNode* op);
  HxNode* (*tag_of_type)(HxNode* op, int32_t type);
  /* Creates a tag of `type` after `pred` (null: first); the object owns it. */
  HxNode* (*make_tag)(HxNode* op, int32_t type, HxNode* pred);
  HxNode* (*tag_object)(HxNode* tag);
  /* The generated object the host keeps for a generator, and whether it is still valid. */
  HxNode* (*cache)(HxNode* op);
  HxBool (*cache_valid)(HxNode* op, HxHierarchyHelp* help);
  /* Points and polygons of polygon objects (type 5100). */
  int32_t (*point_count)(const HxNode* op);
  int32_t (*polygon_count)(const HxNode* op);
  HxVector* (*points)(HxNode* op);
  HxPolygon* (*polygons)(HxNode* op);
  HxBool (*resize)(HxNode* op, int32_t point_count, int32_t polygon_count);
  /* Per-element data of tags: vertex maps (one float per point) and UVW tags (four
   * HxVector per polygon). Answers the element count; the data is null without elements. */
  void* (*tag_data)(HxNode* tag, int32_t* count);
  HxBool (*resize_tag_data)(HxNode* tag, int32_t count);
  /* Runs the node graph of a graph tag (HX_TYPE_TAG_GRAPH) at its document's time. */
  HxBool (*execute_graph)(HxNode* tag, void* thread);
} HxNodeService;

typedef struct HxDocumentService {
  int32_t size;
  int32_t version;
  HxDocument* (*active)(void);
  HxNode* (*first_object)(HxDocument* document);
  HxNode* (*first_material)(HxDocument* document);
  /* Inserts an object at the top level (or below `parent`) after `pred` (null: first). */
  void (*insert_object)(HxDocument* document, HxNode* op, HxNode* parent, HxNode* pred);
  void (*insert_material)(HxDocument* document, HxNode* material, HxNode* pred);
  void (*insert_shader)(HxDocument* document, HxNode* shader);
  HxTime (*get_time)(const HxDocument* document);
  void (*set_time)(HxDocument* document, HxTime time);
  int32_t (*get_fps)(const HxDocument* document);
  HxTime (*get_min_time)(const HxDocument* document);
  HxTime (*get_max_time)(const HxDocument* document);
  /* The folder the document was saved in ("" for a new document). */
  int32_t (*get_folder)(const HxDocument* document, char* buffer, int32_t capacity);
  /* Settings containers by instance (2: the document's plug-in settings). */
  HxContainer* (*settings)(HxDocument* document, int32_t instance);
  /* A scene hook by type, e.g. the particle system (HX_TYPE_PARTICLE_SYSTEM); null when
   * missing. */
  HxNode* (*find_scene_hook)(HxDocument* document, int32_t type);
  /* Runs the passes at the current time: dirty checks, generators, modifiers. */
  HxBool (*execute_passes)(HxDocument* document, void* thread, HxBool animation, HxBool expressions,
                           HxBool caches, int32_t flags);
} HxDocumentService;

/* The host's arrays of position, velocity, mass and age for a run of particles, and of
 * life span: a host that keeps no array of life spans leaves `lives` as the caller set it
 * (null), and life spans then go through set_lives. */
typedef struct HxParticleArrays {
  HxVector* positions;
  HxVector* velocities;
  double* masses;
  HxTime* ages;
  HxTime* lives;
} HxParticleArrays;

/* Compact arrays for writing in place, for callers whose values are 32-bit floats to begin
 * with: velocities as three floats a particle, masses as floats, ages and life spans as
 * numerators over HX_TIME_TICKS. `lives` is null where the host keeps no array of them (as
 * for HxParticleArrays). */
typedef struct HxParticleCompactArrays {
  HxVector* positions;
  float* velocities;
  float* masses;
  int64_t* ages;
  int64_t* lives;
} HxParticleCompactArrays;

/* The particle system library (HX_LIBRARY_PARTICLES). `system` is the document's scene
 * hook; particles are 32-bit ids, groups are nodes of type HX_TYPE_PARTICLE_GROUP. */
typedef struct HxParticleService {
  int32_t size;
  int32_t version;
  /* Allocates `count` particles, writing their ids; answers how many were allocated. */
  int32_t (*alloc_particles)(HxNode* system, int32_t count, int32_t* ids);
  int32_t (*alloc_particle)(HxNode* system); /* -1 on failure */
  void (*free_particle)(HxNode* system, int32_t id);
  HxBool (*alive)(HxNode* system, int32_t id);
  int32_t (*particle_count)(HxNode* system); /* allocated particles */
  HxVector (*get_position)(HxNode* system, int32_t id);
  void (*set_position)(HxNode* system, int32_t id, HxVector position);
  HxVector (*get_velocity)(HxNode* system, int32_t id);
  void (*set_velocity)(HxNode* system, int32_t id, HxVector velocity);
  double (*get_mass)(HxNode* system, int32_t id);
  void (*set_mass)(HxNode* system, int32_t id, double mass);
  HxTime (*get_life)(HxNode* system, int32_t id);
  void (*set_life)(HxNode* system, int32_t id, HxTime life);
  HxTime (*get_age)(HxNode* system, int32_t id);
  void (*set_age)(HxNode* system, int32_t id, HxTime age);
  HxNode* (*get_group)(HxNode* system, int32_t id);
  void (*set_group)(HxNode* system, int32_t id, HxNode* group);
  /* Groups. */
  HxNode* (*alloc_group)(HxNode* system);
  void (*free_group)(HxNode* system, HxNode* group); /* its particles lose their group */
  /* Inserts a group below `parent` (null: the top level); mode 2 appends. */
  void (*insert_group)(HxNode* system, HxNode* group, HxNode* parent, int32_t mode);
  /* Copies up to `capacity` groups (all levels, tree order); answers the group count. */
  int32_t (*get_groups)(HxNode* system, HxNode** groups, int32_t capacity);
  int32_t (*group_particle_count)(HxNode* system, HxNode* group);
  /* Copies up to `capacity` particle ids of the group, in the group's order; answers the
   * group's count. */
  int32_t (*group_particles)(HxNode* system, HxNode* group, int32_t* ids, int32_t capacity);
  /* Data channels, by index in order of registration. */
  int32_t (*channel_count)(HxNode* system);
  int32_t (*add_channel)(HxNode* system, int32_t data_type, const char* name); /* index */
  int32_t (*channel_name)(HxNode* system, int32_t index, char* buffer, int32_t capacity);
  int32_t (*channel_type)(HxNode* system, int32_t index); /* 0 for a bad index */
  /* `value` points to the type that `value_type` (HX_CHANNEL_VALUE_*) names; answers 0 for
   * a bad particle, channel or a value type that does not fit the channel. */
  HxBool (*set_channel_value)(HxNode* system, int32_t id, int32_t index, const void* value,
                              int32_t value_type);
  HxBool (*get_channel_value)(HxNode* system, int32_t id, int32_t index, void* value,
                              int32_t value_type);
  /* Bulk forms of the calls above for `count` particles: element i of an array belongs to
   * ids[i]. Ids that are not allocated are skipped. */
  void (*free_particles)(HxNode* system, int32_t count, const int32_t* ids);
  void (*set_groups)(HxNode* system, int32_t count, const int32_t* ids, HxNode* group);
  void (*set_positions)(HxNode* system, int32_t count, const int32_t* ids, const HxVector* values);
  void (*set_velocities)(HxNode* system, int32_t count, const int32_t* ids, const HxVector* values);
  void (*set_masses)(HxNode* system, int32_t count, const int32_t* ids, const double* values);
  void (*set_lives)(HxNode* system, int32_t count, const int32_t* ids, HxTime life); /* one span */
  void (*set_ages)(HxNode* system, int32_t count, const int32_t* ids, const HxTime* values);
  /* `values` is an array of the type `value_type` names; 0 as for set_channel_value. */
  HxBool (*set_channel_values)(HxNode* system, int32_t count, const int32_t* ids, int32_t index,
                               const void* values, int32_t value_type);
  /* Bulk reads: element i of `values` receives what the single call answers for ids[i]. */
  void (*get_positions)(HxNode* system, int32_t count, const int32_t* ids, HxVector* values);
  void (*get_velocities)(HxNode* system, int32_t count, const int32_t* ids, HxVector* values);
  void (*get_masses)(HxNode* system, int32_t count, const int32_t* ids, double* values);
  void (*get_ages)(HxNode* system, int32_t count, const int32_t* ids, HxTime* values);
  /* Elements of ids whose particle is not allocated (or whose value was never set) read 0;
   * answers 0 for a bad channel or a value type that does not fit it. */
  HxBool (*get_channel_values)(HxNode* system, int32_t count, const int32_t* ids, int32_t index,
                               void* values, int32_t value_type);
  /* Writing in place, for a host that keeps one array per attribute: its own arrays for the
   * allocated particles first .. first + count - 1 (element i belongs to particle first + i).
   * Answers 0 when it keeps none or a particle of the run is not allocated; the set_ calls
   * then do the same. Every element reads as written from the call on; the arrays stay valid
   * until particles are next allocated or freed or a channel is added, and the caller writes
   * each element before then. */
  HxBool (*attribute_arrays)(HxNode* system, int32_t first, int32_t count,
                             HxParticleArrays* arrays);
  /* The same for data channel `index`: an array of the type `value_type` names
   * (HX_CHANNEL_VALUE_*); null as above, or for a bad channel or a type that does not fit it. */
  void* (*channel_array)(HxNode* system, int32_t index, int32_t first, int32_t count,
                         int32_t value_type);
  /* Bulk form of alive: element i of `alive` receives what alive answers for ids[i]. */
  void (*get_alive)(HxNode* system, int32_t count, const int32_t* ids, HxBool* alive);
  /* Writing in place as attribute_arrays does, into compact arrays: answers 0 also where the
   * host keeps the values wider (a value written before needs it); the caller then writes
   * through attribute_arrays, whose elements hold any value. */
  HxBool (*compact_attribute_arrays)(HxNode* system, int32_t first, int32_t count,
                                     HxParticleCompactArrays* arrays);
  /* The same for data channel `index` as channel_array: float[3] a particle for
   * HX_CHANNEL_VALUE_VECTOR, float for _REAL, int32_t for _INT32 and int8_t for _BOOL. */
  void* (*compact_channel_array)(HxNode* system, int32_t index, int32_t first, int32_t count,
                                 int32_t value_type);
} HxParticleService;

/* The network-rendering library (HX_LIBRARY_NETWORK_RENDER) of render servers. */
typedef struct HxNetworkRenderService {
  int32_t size;
  int32_t version;
  /* The folder that relative scene paths resolve against on this machine ("" if none). */
  int32_t (*render_path)(char* buffer, int32_t capacity);
} HxNetworkRenderService;

/* Polygon objects beyond their points and polygons: the phong tag, copying tags onto a
 * generated object, and the document's active render settings. */
typedef struct HxPolygonService {
  int32_t size;
  int32_t version;
  /* On: gives the object a phong tag (reusing the one it has) with the angle limit and angle
   * given, and answers it. Off: removes its phong tag and answers null. */
  HxNode* (*set_phong)(HxNode* op, HxBool on, HxBool angle_limit, double angle);
  /* Copies the tags of `source` onto `destination`, after its own. `visible` and `variable`
   * choose by kind: 1 only tags that are (shown to the user / hold one element per point or
   * polygon), 0 only tags that are not, -1 either. Hierarchical also copies the tags of each
   * child onto the child at the same place below `destination`. */
  void (*copy_tags_to)(HxNode* source, HxNode* destination, int32_t visible, int32_t variable,
                       HxBool hierarchical);
  /* Whether tags of a type are shown to the user, and whether they hold per-element data. */
  HxBool (*tag_is_visible)(int32_t type);
  HxBool (*tag_is_variable)(int32_t type);
  /* The document's active render settings (width, height, render engine, ...). */
  HxContainer* (*render_settings)(HxDocument* document);
} HxPolygonService;
/* Objects and cameras beyond the node service: own rotation and scale (kept consistent with
 * the local matrix), type inheritance, creation by plug-in ID, and the document's name, time
 * range, preview range and change notice. */
typedef struct HxObjectService {
  int32_t size;
  int32_t version;
  /* Own rotation (heading about Y, pitch about X, bank about Z, radians) and own scale; the
   * local matrix follows when they are set, and they follow when the matrix is set. */
  HxVector (*get_rotation)(const HxNode* op);
  void (*set_rotation)(HxNode* op, HxVector rotation);
  HxVector (*get_scale)(const HxNode* op);
  void (*set_scale)(HxNode* op, HxVector scale);
  /* Whether the node's type is `type` or derives from it (a polygon object is a point
   * object). */
  HxBool (*is_instance_of)(const HxNode* node, int32_t type);
  /* Allocates an object by host type or registered plug-in ID and inserts it first at the
   * top level of the document; null when either fails. */
  HxNode* (*create_object)(HxDocument* document, int32_t type);
  int32_t (*get_document_name)(const HxDocument* document, char* buffer, int32_t capacity);
  void (*set_document_name)(HxDocument* document, const char* name);
  void (*set_min_time)(HxDocument* document, HxTime time);
  void (*set_max_time)(HxDocument* document, HxTime time);
  HxTime (*get_preview_min_time)(const HxDocument* document);
  HxTime (*get_preview_max_time)(const HxDocument* document);
  void (*set_preview_min_time)(HxDocument* document, HxTime time);
  void (*set_preview_max_time)(HxDocument* document, HxTime time);
  /* Tells the host that the document changed, so that its views redraw. */
  void (*document_changed)(HxDocument* document);
} HxObjectService;

/* Animation: tracks on parameter components of objects, each with a curve of keys. The
 * document's passes (execute_passes with `animation` set) apply every track at the
 * document's time before anything else is evaluated. */
typedef struct HxAnimationService {
  int32_t size;
  int32_t version;
  /* A parameter component as a real: for the object ids above (vectors) the component is
   * HX_VECTOR_X..Z; container entries: vectors by component, reals and integers with 0.
   * 0 when the object has no such parameter. */
  HxBool (*get_parameter)(HxNode* op, int32_t id, int32_t component, double* value);
  HxBool (*set_parameter)(HxNode* op, int32_t id, int32_t component, double value);
  /* The track of a parameter component, or null; make_track answers the existing one or a
   * new empty one. */
  HxTrack* (*find_track)(HxNode* op, int32_t id, int32_t component);
  HxTrack* (*make_track)(HxNode* op, int32_t id, int32_t component);
  void (*free_track)(HxTrack* track); /* removes it from its object */
  int32_t (*track_count)(HxNode* op);
  HxTrack* (*track_at)(HxNode* op, int32_t index);
  void (*track_parameter)(const HxTrack* track, int32_t* id, int32_t* component);
  HxCurve* (*track_curve)(HxTrack* track);
  /* Keys are kept in time order; a key added at the time of another replaces its value. */
  int32_t (*key_count)(const HxCurve* curve);
  HxBool (*get_key)(const HxCurve* curve, int32_t index, HxTime* time, double* value);
  int32_t (*find_key)(const HxCurve* curve, HxTime time);        /* index, -1 when none */
  int32_t (*add_key)(HxCurve* curve, HxTime time, double value); /* index */
  HxBool (*delete_key)(HxCurve* curve, int32_t index);
  /* The curve's value at a time (0 without keys). */
  double (*evaluate)(const HxCurve* curve, HxTime time);
  /* Adds a key at `time` holding the parameter component's current value, making the
   * track when needed; answers the key's index, -1 when the object has no such parameter. */
  int32_t (*record_key)(HxNode* op, int32_t id, int32_t component, HxTime time);
} HxAnimationService;
/* Drawing in a view. Positions are in the space of the drawing matrix; colours are 0..1. */
typedef struct HxDrawService {
  int32_t size;
  int32_t version;
  /* The active view of a document (null without one). */
  HxView* (*active_view)(HxDocument* document);
  int32_t (*get_parameter)(HxView* view, int32_t id); /* e.g. HX_VIEW_DRAW_MODE */
  void (*set_matrix)(HxView* view, HxMatrix matrix);
  /* Resets the draw state (pen, point size, z-buffer) before drawing; mode 0 is the default. */
  void (*reset)(HxView* view, int32_t mode);
  void (*set_pen)(HxView* view, HxVector color);
  /* `count` points; `colors` holds `color_components` floats per point (3) or is null for the
   * pen colour; `normals` may be null. */
  void (*draw_points)(HxView* view, const HxVector* points, int32_t count, const float* colors,
                      int32_t color_components, const HxVector* normals);
  /* The unit circle of `matrix`: off + cos(a) v1 + sin(a) v2. */
  void (*draw_circle)(HxView* view, HxMatrix matrix);
  void (*draw_line)(HxView* view, HxVector a, HxVector b, int32_t flags);
  /* The view's scene camera (an object of the document) and its own editor camera; null
   * when it has none. */
  HxNode* (*scene_camera)(HxView* view);
  HxNode* (*editor_camera)(HxView* view);
} HxDrawService;

/* Colour gradients (HX_VALUE_GRADIENT entries) evaluated at positions 0..1. */
typedef struct HxGradientService {
  int32_t size;
  int32_t version;
  /* Prepares the knots for evaluation; null for no knots. */
  HxGradientRender* (*prepare)(const HxGradientKnot* knots, int32_t count,
                               const HxRenderSetup* setup);
  HxVector (*evaluate)(const HxGradientRender* gradient, double position);
  void (*release)(HxGradientRender* gradient);
} HxGradientService;

/* Geometry for renders (tags are copied with the polygon service). */
typedef struct HxRenderService {
  int32_t size;
  int32_t version;
  /* A primitive (HX_TYPE_SPHERE, HX_TYPE_DISC) with the given parameters, generated as a
   * polygon object the caller owns; null for other types. */
  HxNode* (*make_primitive)(int32_t type, const HxContainer* parameters, double level_of_detail);
} HxRenderService;

/* ---- dialogs ---------------------------------------------------------------------------- */

/* Dialog types of open: modal (open returns once the dialog closed) and non-modal. */
#define HX_DIALOG_MODAL 10
#define HX_DIALOG_NON_MODAL 20

/* Formats of real gadgets. */
#define HX_REAL_FORMAT_PLAIN 1
#define HX_REAL_FORMAT_PERCENT 2
#define HX_REAL_FORMAT_DEGREE 3

/* List views: column kinds, the multiple-selection property and the message a list view
 * sends with its command: the row id, the action and the column key. */
#define HX_LIST_COLUMN_TEXT 1
#define HX_LIST_COLUMN_CHECKBOX 2
#define HX_LIST_PROPERTY_MULTIPLE 1
#define HX_LIST_MESSAGE_ROW 1
#define HX_LIST_MESSAGE_ACTION 2
#define HX_LIST_MESSAGE_COLUMN 3
#define HX_LIST_ACTION_SELECT 100
#define HX_LIST_ACTION_CHECKBOX 101

typedef struct HxDialog HxDialog;

/* What the host hands a command's restore_layout when it reopens the command's non-modal
 * dialog from a saved layout. */
typedef struct HxLayoutRestore {
  int32_t size;
  int32_t plugin_id;
} HxLayoutRestore;

/* Operations of a plug-in dialog; the host calls them with the instance given to alloc. */
typedef struct HxDialogClass {
  int32_t size;
  int32_t version;
  /* When it opens: builds the gadgets (load_layout), then fills them. 0 refuses to open. */
  HxBool (*create_layout)(void* instance, HxDialog* dialog);
  HxBool (*init_values)(void* instance, HxDialog* dialog);
  /* A gadget was used; `message` carries what a list view reports, else null. */
  HxBool (*command)(void* instance, HxDialog* dialog, int32_t id, const HxContainer* message);
  /* Before it closes: 1 keeps it open. */
  HxBool (*ask_close)(void* instance, HxDialog* dialog);
} HxDialogClass;

/* Dialogs: a store of gadgets by id built from a dialog layout of the library's resources.
 * Calls on a gadget that the layout does not hold, or of a kind that does not take the
 * value, answer 0. */
typedef struct HxDialogService {
  int32_t size;
  int32_t version;
  /* A dialog for `instance`; the plug-in frees it (closing it unasked) before the instance
   * goes. */
  HxDialog* (*alloc)(const HxDialogClass* dialog_class, void* instance);
  void (*free)(HxDialog* dialog);
  /* Opens with a fresh store (create_layout, init_values). Modal: answers the close result
   * once it closed (0 when it did not open). Non-modal: answers 1 when open (also when it
   * already was). x, y: position, -1 for the host's default. */
  int32_t (*open)(HxDialog* dialog, int32_t type, int32_t plugin_id, int32_t x, int32_t y);
  /* Reopens a non-modal dialog from the host's saved layout; `data` is what the host handed
   * the command's restore_layout. */
  HxBool (*restore)(HxDialog* dialog, int32_t plugin_id, void* data);
  /* Asks (ask_close) and closes with `result`; answers 1 when it closed. */
  HxBool (*close)(HxDialog* dialog, int32_t result);
  HxBool (*is_open)(const HxDialog* dialog);
  /* Adds the gadgets of dialog layout `resource_id`. */
  HxBool (*load_layout)(HxDialog* dialog, int32_t resource_id);
  HxBool (*enable)(HxDialog* dialog, int32_t id, HxBool on);
  HxBool (*is_enabled)(const HxDialog* dialog, int32_t id);
  /* Text, file name and static gadgets; get_text answers the full length (-1: no gadget). */
  HxBool (*set_text)(HxDialog* dialog, int32_t id, const char* text);
  int32_t (*get_text)(const HxDialog* dialog, int32_t id, char* buffer, int32_t capacity);
  /* Integer, menu, radio and check box gadgets. */
  HxBool (*set_int32)(HxDialog* dialog, int32_t id, int32_t value, int32_t minimum, int32_t maximum,
                      int32_t step);
  HxBool (*get_int32)(const HxDialog* dialog, int32_t id, int32_t* value);
  /* Real and integer gadgets; `format` is an HX_REAL_FORMAT_*. */
  HxBool (*set_real)(HxDialog* dialog, int32_t id, double value, double minimum, double maximum,
                     double step, int32_t format);
  HxBool (*get_real)(const HxDialog* dialog, int32_t id, double* value);
  /* Check boxes. */
  HxBool (*set_bool)(HxDialog* dialog, int32_t id, HxBool value);
  HxBool (*get_bool)(const HxDialog* dialog, int32_t id, HxBool* value);
  /* Entries of pop-up menus and radio groups. */
  HxBool (*menu_clear)(HxDialog* dialog, int32_t id);
  HxBool (*menu_add)(HxDialog* dialog, int32_t id, int32_t value, const char* label);
  /* List views: columns (key of the row data and HX_LIST_COLUMN_* kind, in order), properties,
   * rows by id in display order, each with a data container (copied in and out). */
  HxBool (*list_set_layout)(HxDialog* dialog, int32_t id, int32_t count, const int32_t* keys,
                            const int32_t* kinds);
  HxBool (*list_set_property)(HxDialog* dialog, int32_t id, int32_t property, HxBool value);
  /* Replaces the row with this id in place, or appends it. */
  HxBool (*list_set_row)(HxDialog* dialog, int32_t id, int32_t row, const HxContainer* data);
  HxBool (*list_get_row)(const HxDialog* dialog, int32_t id, int32_t row, HxContainer* data);
  HxBool (*list_remove_row)(HxDialog* dialog, int32_t id, int32_t row);
  HxBool (*list_clear)(HxDialog* dialog, int32_t id);
  int32_t (*list_row_count)(const HxDialog* dialog, int32_t id); /* -1: no list view */
  /* The id of the row at a display index. */
  HxBool (*list_row_at)(const HxDialog* dialog, int32_t id, int32_t index, int32_t* row);
  /* The selected row ids as ranges (first, last) of consecutive ids, ascending: copies up
   * to `capacity` ranges into `ranges` (two values each) and answers the range count. */
  int32_t (*list_selection)(const HxDialog* dialog, int32_t id, int32_t* ranges, int32_t capacity);
  /* Shows the rows again after changes. */
  HxBool (*list_refresh)(HxDialog* dialog, int32_t id);
} HxDialogService;

/* ---- polygonised copies and classic emitters ---------------------------------------- */

/* Polygonised copies of a document, for exporters: every object copied as it is now; a
 * generator becomes a null object (HX_TYPE_NULL) of its name and matrix holding a copy of
 * what it built. Without `keep_animation` the copy carries no tracks. The copy is never the
 * active document; the caller frees it with free_copy. */
typedef struct HxPolygonizeService {
  int32_t size;
  int32_t version;
  HxDocument* (*polygonize)(HxDocument* document, HxBool keep_animation);
  void (*free_copy)(HxDocument* copy);
} HxPolygonizeService;

/* State bits of an emitter's particles. */
#define HX_EMITTER_PARTICLE_VISIBLE 1
#define HX_EMITTER_PARTICLE_ALIVE 2

typedef struct HxEmitterParticle {
  HxVector position;
  HxVector velocity;
  double time;  /* seconds since the particle was born */
  int32_t bits; /* HX_EMITTER_PARTICLE_* */
} HxEmitterParticle;

/* Classic emitters (HX_TYPE_EMITTER) keep their particles in a particle tag
 * (HX_TYPE_TAG_PARTICLE). */
typedef struct HxEmitterService {
  int32_t size;
  int32_t version;
  /* The emitter's particle count (0 without a particle tag). */
  int32_t (*particle_count)(HxNode* emitter);
  /* Copies particle `index` of a particle tag; 0 for a bad tag or index. */
  HxBool (*get_particle)(HxNode* tag, int32_t index, HxEmitterParticle* particle);
} HxEmitterService;
/* What materials reach during a render: its objects and each other's calculations. */
typedef struct HxMaterialService {
  int32_t size;
  int32_t version;
  HxDocument* (*render_document)(HxMaterialRender* render);
  int32_t (*render_object_count)(HxMaterialRender* render);
  HxRenderObject* (*render_object)(HxMaterialRender* render, int32_t index);
  /* The document object a render object stands for (a generator for what it generated). */
  HxNode* (*render_object_link)(HxRenderObject* object);
  /* The polygon object rendered (the generated one for a generator). */
  HxNode* (*render_object_geometry)(HxRenderObject* object);
  /* Runs a material's calculations on a sample (host and plug-in materials alike). */
  void (*init_calculation)(HxNode* material, HxMaterialSample* sample, int32_t kind);
  void (*calculate)(HxNode* material, int32_t operation, HxMaterialSample* sample);
  int32_t (*render_info)(HxNode* material);
} HxMaterialService;

/* Rendering a document into a bitmap, as material previews do. */
typedef struct HxPreviewService {
  int32_t size;
  int32_t version;
  /* The bitmap's size in pixels (0 for none). */
  void (*bitmap_size)(const HxBitmap* bitmap, int32_t* width, int32_t* height);
  /* Fills every pixel with `color` (0..1 per component), opaque. */
  void (*clear_bitmap)(HxBitmap* bitmap, HxVector color);
  /* Renders `document` as it is now with `settings` (a render settings container) into
   * `bitmap`; answers 0 when rendered. */
  int32_t (*render_to_bitmap)(HxDocument* document, const HxContainer* settings, HxBitmap* bitmap,
                              int32_t flags, void* thread);
} HxPreviewService;

/* Node graphs: ports, port values and calculation tables, for operator plug-ins. A value
 * written to a port is converted to the port's value type (integers and reals into each
 * other, integers into particles and back); calls answer 0 when it does not convert. */
typedef struct HxGraphService {
  int32_t size;
  int32_t version;
  /* The graph tag whose graph holds `node` (null outside a graph). */
  HxNode* (*owner)(HxNode* node);
  int32_t (*port_count)(HxNode* node, int32_t direction);
  HxGraphPort* (*port_at)(HxNode* node, int32_t direction, int32_t index);
  /* Adds a port the operator describes (describe_port); null for one it does not describe
   * or already has. `flags`: HX_PORT_VISIBLE. */
  HxGraphPort* (*add_port)(HxNode* node, int32_t direction, int32_t id, int32_t flags);
  int32_t (*port_id)(const HxGraphPort* port);
  int32_t (*port_direction)(const HxGraphPort* port);
  /* Hands one port id to a port list: `record` is a block from alloc_memory holding the
   * int32_t id; the host takes it. */
  HxBool (*port_list_append)(HxPortList* list, void* record);
  /* The host's own part of creating a node. */
  HxBool (*default_create)(HxNode* node, HxBool create_ports);
  /* `value` points to the type `value_type` names (HxVector, int32_t, double, a
   * zero-terminated text, or int32_t particle id for HX_VALUE_PARTICLE). */
  HxBool (*set_port_value)(HxGraphPort* port, HxGraphRun* run, int32_t value_type,
                           const void* value);
  /* A table of the nodes fed by `node`, each added through its add_to_table; it lives until
   * the calculation ends. Null outside a calculation. */
  HxCalcTable* (*build_table)(HxNode* node, HxGraphCalc* calc);
  HxBool (*table_add)(HxCalcTable* table, HxNode* node);
  /* Clears the recalculation marks of the table's run. */
  void (*table_reset)(HxCalcTable* table);
  /* The table the run calculates next, the output ports to calculate again, and the
   * calculation of the table's nodes (the nodes at its ends pull what they read). */
  void (*run_set_table)(HxGraphRun* run, HxCalcTable* table);
  void (*run_mark_port)(HxGraphRun* run, HxGraphPort* port);
  HxBool (*run_calculate)(HxGraphRun* run, HxGraphCalc* calc);
} HxGraphService;

typedef struct HxHostInterface {
  int32_t size;
  int32_t version; /* the interface version, 15000 or later */
  const HxRegistrationService* registration;
  const HxConsoleService* console;
  const HxContainerService* container;
  const HxNodeService* node;
  const HxDocumentService* document;
  const HxPolygonService* polygon;
  const HxObjectService* objects;
  const HxAnimationService* animation;
  const HxDialogService* dialogs;
  const HxPolygonizeService* polygonize;
  const HxEmitterService* emitters;
  const HxMaterialService* material;
  const HxPreviewService* preview;
  const HxDrawService* draw;
  const HxGradientService* gradient;
  const HxRenderService* render;
  const HxGraphService* graph;
} HxHostInterface;

/* The library's one export. `action` is an HX_ACTION_* code; at system init `first` is the
 * HxHostInterface and `third` the library's own folder (const char*); for messages `first`
 * carries the message ID (intptr_t) and `second` its data. */
typedef int32_t (*HxMainFunction)(int32_t action, void* first, void* second, void* third);

#ifdef __cplusplus
}
#endif

#endif
